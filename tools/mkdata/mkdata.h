// mkdata: draws the default data set in code.
#pragma once
#include <string>
#include <vector>

#include "gfx/atv.h"

namespace mkdata {

// The master palette: 16 ramps of 16 shades, dark to light. Index 0 (the
// darkest grey) is black and transparent in sprites; use shade(Grey, 1) for
// solid dark outlines.
enum Ramp { Grey, Blue, Red, Green, Brown, Gold, Skin, Stone, Purple, Teal, Orange, Sky, Forest, Sand, Pink, Brick };
Byte shade(Ramp ramp, int level);  // level 0..15, clamped
const TColor& master_palette();

// An 8-bit picture in palette indices.
class Canvas {
public:
    Canvas(int width, int height, Byte fill = 0);
    int width() const { return width_; }
    int height() const { return height_; }
    Byte get(int x, int y) const;    // 0 outside
    void set(int x, int y, Byte c);  // ignored outside
    void fill_rect(int x, int y, int w, int h, Byte c);
    void frame_rect(int x, int y, int w, int h, Byte c);
    void line(int x0, int y0, int x1, int y1, Byte c);
    void fill_circle(int cx, int cy, int r, Byte c);
    void fill_ellipse(int cx, int cy, int rx, int ry, Byte c);
    // Copies src to (x, y); with transparent, colour 0 of src is skipped.
    void blit(const Canvas& src, int x, int y, bool transparent = true);
    Canvas mirrored() const;  // left-right
    const std::vector<Byte>& pixels() const { return pixels_; }

private:
    int width_, height_;
    std::vector<Byte> pixels_;
};

// Deterministic pseudo-random numbers for textures.
class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t next();
    int range(int lo, int hi);  // lo..hi inclusive

private:
    uint32_t state_;
};

// A cel in the master palette; false on a write error.
bool write_cel(const std::string& dir, const std::string& name, const Canvas& canvas);
// A 320 x 200 picture in the master palette.
bool write_pic(const std::string& dir, const std::string& name, const Canvas& canvas);

// Each drawing unit registers itself; mkdata runs them in order of `order`.
using Artwork = bool (*)(const std::string& dir);
struct Registration {
    Registration(int order, const char* name, Artwork make);
};
#define MKDATA_ARTWORK(order, name, fn) static const ::mkdata::Registration mkdata_registration_##fn(order, name, fn)

}  // namespace mkdata
