// Drawing helpers shared by the tile sets, sprites and frame pictures.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace mkdata {

// The outline colour: a dark blue-black that is not the transparent index 0.
Byte ink();

// The same ramp, `by` shades lighter (negative: darker), clamped.
Byte lighter(Byte colour, int by);

struct Point {
    int x, y;
};

// An ellipse without the lone tips of the exact one: radii taken half a
// pixel larger.
void fill_oval(Canvas& canvas, int cx, int cy, int rx, int ry, Byte colour);

// A line of the given half thickness with round ends.
void capsule(Canvas& canvas, Point from, Point to, int radius, Byte colour);

// Fills the polygon (pixel centres inside, even-odd rule).
void fill_polygon(Canvas& canvas, const std::vector<Point>& corners, Byte colour);

// Sets every transparent pixel next to an opaque one (4-neighbourhood).
void outline(Canvas& canvas, Byte colour);

// Light from the top left: opaque pixels with a transparent neighbour above or
// to the left get `by` shades lighter, those with one below or to the right
// `by` shades darker.
void rim_light(Canvas& canvas, int by);

// A small picture from rows of characters; the legend maps characters to
// colours, every other character stays transparent.
struct Key {
    char symbol;
    Byte colour;
};
Canvas from_rows(const std::vector<std::string>& rows, const std::vector<Key>& legend);

// Ordered 4 x 4 dither: true for `level` of every 16 pixels (level 0..16).
bool dither(int x, int y, int level);

// Capitals of a 5 x 7 font, one pixel apart; other characters leave a gap.
int text_width(const std::string& text);
void draw_text(Canvas& canvas, int x, int y, const std::string& text, Byte colour);

}  // namespace mkdata
