/*
 * Draws shapes, light and text on canvases whose pixels are colour indices: 0 is transparent, and
 * other values hold a ramp (index / 16) and a shade (index % 16). fill_oval, capsule, fill_polygon
 * and draw_text lay down flat colour. rim_light and outline work from the shape already there, so
 * they have to run after the drawing, and rim_light before outline if the outline is not to be
 * shaded too.
 */
#include "tools/mkdata/paint.h"

#include <algorithm>
#include <cmath>

namespace mkdata {
namespace {

// Glyph rows of the capitals 'A'..'Z', '#' set.
constexpr const char* kGlyphs[26][7] = {
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."},
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},
    {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
};

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;

bool opaque(const Canvas& canvas, int x, int y) { return canvas.get(x, y) != 0; }

}  // namespace

Byte ink() { return shade(Stone, 0); }

// Colour 74 is shade 10 of ramp 4, so by = 3 gives shade 13 of ramp 4. Index 0 gets no special
// care and would be read as shade 0 of ramp 0, which is why rim_light skips it first.
Byte lighter(Byte colour, int by) { return shade(Ramp(colour / 16), colour % 16 + by); }

void fill_oval(Canvas& canvas, int cx, int cy, int rx, int ry, Byte colour) {
    // With rx = ry = 6 the top row takes x from -2 to 2, since 4 / 42.25 + 36 / 42.25 is about
    // 0.95; the exact radius would leave one pixel there.
    const double ax = rx + 0.5, ay = ry + 0.5;
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if ((x * x) / (ax * ax) + (y * y) / (ay * ay) <= 1.0) canvas.set(cx + x, cy + y, colour);
}

void capsule(Canvas& canvas, Point from, Point to, int radius, Byte colour) {
    // One step per pixel of the longer axis, so neighbouring dabs are at most a pixel apart on
    // either axis and leave no gap. Equal end points give 0 steps and one dab.
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps ? double(i) / steps : 0.0;
        const int x = int(std::lround(from.x + (to.x - from.x) * t));
        const int y = int(std::lround(from.y + (to.y - from.y) * t));
        if (radius <= 0)
            canvas.set(x, y, colour);
        else
            canvas.fill_circle(x, y, radius, colour);
    }
}

void fill_polygon(Canvas& canvas, const std::vector<Point>& corners, Byte colour) {
    const size_t n = corners.size();
    for (int y = 0; y < canvas.height(); ++y) {
        // Corners have whole coordinates, so a line through the pixel centres never meets one, and
        // a row is crossed an even number of times.
        const double cy = y + 0.5;
        std::vector<double> crossings;
        for (size_t i = 0; i < n; ++i) {
            const Point& a = corners[i];
            const Point& b = corners[(i + 1) % n];
            if ((a.y <= cy) == (b.y <= cy)) continue;
            crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Between crossings 8.25 and 13.75 the pixels 8 to 13 are set, their centres being 8.5 to
        // 13.5. A corner thus marks the upper left edge of a pixel, not its centre.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = int(std::ceil(crossings[i] - 0.5)); x + 0.5 <= crossings[i + 1]; ++x) canvas.set(x, y, colour);
    }
}

void outline(Canvas& canvas, Byte colour) {
    // Tests a copy: on the canvas itself each new outline pixel would count as opaque and the line
    // would spread right and down.
    const Canvas shape = canvas;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (!opaque(shape, x, y) && (opaque(shape, x - 1, y) || opaque(shape, x + 1, y) ||
                                         opaque(shape, x, y - 1) || opaque(shape, x, y + 1)))
                canvas.set(x, y, colour);
}

void rim_light(Canvas& canvas, int by) {
    const Canvas shape = canvas;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Byte c = shape.get(x, y);
            if (!c) continue;
            // The shadow test comes first, so a part one pixel thin, open on both sides, turns
            // darker instead of lighter.
            if (!opaque(shape, x, y + 1) || !opaque(shape, x + 1, y))
                canvas.set(x, y, lighter(c, -by));
            else if (!opaque(shape, x, y - 1) || !opaque(shape, x - 1, y))
                canvas.set(x, y, lighter(c, by));
        }
}

Canvas from_rows(const std::vector<std::string>& rows, const std::vector<Key>& legend) {
    Canvas canvas(rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width() && x < int(rows[size_t(y)].size()); ++x)
            for (const Key& key : legend)
                if (rows[size_t(y)][size_t(x)] == key.symbol) canvas.set(x, y, key.colour);
    return canvas;
}

bool dither(int x, int y, int level) {
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return kBayer[y & 3][x & 3] < level;
}

int text_width(const std::string& text) { return text.empty() ? 0 : int(text.size()) * (kGlyphWidth + 1) - 1; }

void draw_text(Canvas& canvas, int x, int y, const std::string& text, Byte colour) {
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            for (int j = 0; j < kGlyphHeight; ++j)
                for (int i = 0; i < kGlyphWidth; ++i)
                    if (kGlyphs[c - 'A'][j][i] == '#') canvas.set(x + i, y + j, colour);
        // Moves on for characters without a glyph too, which keeps the drawn width equal to
        // text_width: four characters take 4 * 6 - 1 = 23 pixels.
        x += kGlyphWidth + 1;
    }
}

}  // namespace mkdata
