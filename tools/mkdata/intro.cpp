// The intro's two title pictures (.mon: 768-byte palette, 64000 pixels), each
// with its own palette of gradient ramps.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "gfx/picture_file.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {
namespace {

constexpr int kW = 320;
constexpr int kH = 200;

// Channels on the palette's 0..63 scale, kept as doubles so that a gradient is rounded once, in
// MonPicture::set, and not while it is being mixed.
struct Rgb {
    double r, g, b;
};

// Stops must be listed by ascending position, because Mix takes the first one at or beyond t.
struct Stop {
    double at;  // 0..1
    Rgb colour;
};

// A run of palette entries holding one gradient, dark to light.
struct Ramp {
    int first;
    int count;
    // Rounds to the nearest entry and saturates outside 0..1. With first = 1 and count = 72,
    // at(0.5) is 35.5, rounded to 36, so entry 37.
    Byte at(double t) const { return Byte(first + std::clamp(int(std::lround(t * (count - 1))), 0, count - 1)); }
    bool holds(Byte c) const { return c >= first && c < first + count; }
    // The inverse of at(), valid just for a colour that holds() accepts. Together they let
    // finished pixels be relit: read the entry, scale its shade, look up the new entry. A
    // one-entry ramp would divide by zero, hence the test.
    double shade_of(Byte c) const { return count > 1 ? double(c - first) / (count - 1) : 0.0; }
};

// 4 x 4 ordered dither threshold in [0, 1).
double Bayer(int x, int y) {
    static constexpr int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The pattern repeats every four pixels. Adding 0.5 keeps the thresholds between 1/32 and
    // 31/32, so a value that falls exactly on a shade is never pushed to its neighbour.
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// The ramp entry for t with ordered dithering between neighbouring shades.
Byte Dithered(const Ramp& ramp, double t, int x, int y) {
    // For 32 entries and t = 0.5, v is 15.5: the eight thresholds of 0.5 and above lift the pixel
    // to offset 16, the other eight leave it at 15, and the eye sees the shade between them.
    const double v = std::clamp(t, 0.0, 1.0) * (ramp.count - 1);
    return Byte(ramp.first + std::clamp(int(std::floor(v + Bayer(x, y))), 0, ramp.count - 1));
}

double Hash(int x, int y, uint32_t seed) {
    // The arithmetic is unsigned on purpose: it wraps, and negative coordinates convert without
    // trouble. Keeping 24 bits and dividing by 2^24 gives a value in [0, 1) that depends on
    // nothing but the arguments.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0x1000000);
}

// Maps 0 to 0 and 1 to 1 with slope zero at both ends, which hides the lattice lines in Noise;
// 0.25 becomes 0.156.
double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in [0, 1), smooth between lattice points.
double Noise(double x, double y, uint32_t seed) {
    // floor, not a plain cast, since a cast would round -0.5 up to 0 and make the fraction
    // negative. The four corner hashes are blended along x on two rows, then between the rows.
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = Smooth(x - ix), fy = Smooth(y - iy);
    const double top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * fx;
    const double bottom = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

// Fractal noise in about [0, 1).
double Fractal(double x, double y, uint32_t seed, int octaves = 4) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave has twice the frequency, half the weight and the next seed. Four octaves
        // weigh 0.9375 together, which norm divides out again. Seeds fewer than four apart share
        // lattices: the second octave of seed 5 uses the same hashes as the first of seed 6.
        sum += Noise(x, y, seed + uint32_t(o)) * amp;
        norm += amp;
        x *= 2;
        y *= 2;
        amp *= 0.5;
    }
    return sum / norm;
}

// A picture in its own palette.
class MonPicture {
public:
    // Holds palette indices, not colours, so the ramps and single colours have to be allocated
    // before anything is painted with them.
    Canvas canvas{kW, kH};

    Ramp ramp(int count, std::initializer_list<Stop> stops) {
        // Takes the next count entries. The first gets the gradient's start and the last its end,
        // as i is divided by count - 1. Nothing checks for a full palette: both pictures must stay
        // below entry 255, which they set by hand.
        const Ramp r{next_, count};
        for (int i = 0; i < count; ++i) set(next_ + i, Mix(stops, count > 1 ? double(i) / (count - 1) : 0));
        next_ += count;
        return r;
    }
    Byte colour(Rgb c) {
        set(next_, c);
        return Byte(next_++);
    }
    void set(int index, Rgb c) {
        // Rounds and clamps to six bits per channel. Setting an index directly leaves next_ alone,
        // so it must not lie where later ramps will be placed.
        auto six = [](double v) { return Byte(std::clamp(int(std::lround(v)), 0, 63)); };
        palette_[size_t(index)] = {six(c.r), six(c.g), six(c.b)};
    }
    bool write(const std::string& path) const {
        return Write_Picture_File(path, PictureKind::Mon, IndexedPicture{kW, kH, canvas.pixels(), palette_});
    }

private:
    static Rgb Mix(std::initializer_list<Stop> stops, double t) {
        // prev starts at the first stop, so for t = 0 the span is zero and the guard returns that
        // stop's colour. For the trotter sky, t = 0.15 lies halfway between the stops at 0.0 and
        // 0.3 and gives {9.5, 3.5, 20}. Beyond the last stop its colour holds; the list must not
        // be empty.
        const Stop* prev = stops.begin();
        for (const Stop& s : stops) {
            if (t <= s.at) {
                const double span = s.at - prev->at;
                const double f = span > 0 ? (t - prev->at) / span : 0;
                return {prev->colour.r + (s.colour.r - prev->colour.r) * f,
                        prev->colour.g + (s.colour.g - prev->colour.g) * f,
                        prev->colour.b + (s.colour.b - prev->colour.b) * f};
            }
            prev = &s;
        }
        return prev->colour;
    }

    TColor palette_{};
    int next_ = 1;  // 0 stays black
};

// ------------------------------------------------------------- the title

// Title letters as strokes on a 5 x 7 grid, drawn with a square brush.
struct Stroke {
    // Grid ends of one straight segment, x in 0..4 and y in 0..6; TextMask relies on these ranges
    // to stay inside its mask.
    int x0, y0, x1, y1;
};
struct Glyph {
    char c;
    std::vector<Stroke> strokes;
};

const std::vector<Glyph>& Glyphs() {
    // Built on the first call and never changed afterwards, so the pointers FindGlyph hands out
    // stay valid. It has just the letters of the title; a new title needs its letters added here.
    static const std::vector<Glyph> glyphs = {
        {'T', {{0, 0, 4, 0}, {2, 0, 2, 6}}},
        {'A', {{0, 6, 0, 1}, {0, 1, 1, 0}, {1, 0, 3, 0}, {3, 0, 4, 1}, {4, 1, 4, 6}, {0, 3, 4, 3}}},
        {'K', {{0, 0, 0, 6}, {4, 0, 1, 3}, {1, 3, 4, 6}}},
        {'J', {{2, 0, 4, 0}, {3, 0, 3, 5}, {3, 5, 2, 6}, {2, 6, 1, 6}, {1, 6, 0, 5}}},
        {'R', {{0, 6, 0, 0}, {0, 0, 3, 0}, {3, 0, 4, 1}, {4, 1, 4, 2}, {4, 2, 3, 3}, {3, 3, 0, 3}, {2, 3, 4, 6}}},
    };
    return glyphs;
}

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : Glyphs())
        if (g.c == c) return &g;
    // Null also stands for the space: TextMask treats every character without a glyph as one.
    return nullptr;
}

// A mask of the text with strokes cell pixels thick; a space is 2 cells wide.
std::vector<std::vector<bool>> TextMask(const std::string& text, int cell, int& width, int& height) {
    // At cell 9 the gap is 6 pixels, so "TAK JR" is 5 * 45 + 18 + 5 * 6 = 273 wide and 63 high.
    // The gap after the last letter is taken off again, which needs a text that is not empty.
    const int gap = cell * 2 / 3;
    width = 0;
    for (char c : text) width += (FindGlyph(c) ? 5 * cell : 2 * cell) + gap;
    width -= gap;
    height = 7 * cell;
    std::vector<std::vector<bool>> mask(size_t(height), std::vector<bool>(size_t(width), false));
    int x0 = 0;
    for (char c : text) {
        const Glyph* g = FindGlyph(c);
        for (const Stroke& s : g ? g->strokes : std::vector<Stroke>{}) {
            // The longest strokes span 6 cells, so 8 steps per cell unit move the brush by at most
            // 0.75 of a pixel along them and leave no holes.
            const int steps = 8 * cell;
            for (int k = 0; k <= steps; ++k) {
                const double f = double(k) / steps;
                // The point is the brush's upper left corner. At grid x = 4 the brush ends at 5 *
                // cell - 1, the letter's last column, and y = 6 likewise ends on the last row.
                const int cx = x0 + int(std::lround((s.x0 + (s.x1 - s.x0) * f) * cell));
                const int cy = int(std::lround((s.y0 + (s.y1 - s.y0) * f) * cell));
                for (int y = cy; y < cy + cell; ++y)
                    for (int x = cx; x < cx + cell; ++x) mask[size_t(y)][size_t(x)] = true;
            }
        }
        // Must advance exactly as the width sum above does, or the last letters would run out of
        // the mask.
        x0 += (g ? 5 * cell : 2 * cell) + gap;
    }
    return mask;
}

// Chrome letters with a dark outline and a drop shadow darkening the sky below.
void DrawTitle(MonPicture& pic, const Ramp& chrome, const Ramp& sky, Byte outline, Byte glint, int top) {
    int w = 0, h = 0;
    const auto mask = TextMask("TAK JR", 9, w, h);
    const int left = (kW - w) / 2;
    // Answers false beyond the mask, so the passes below may ask about neighbours and shadow
    // offsets without checking borders.
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask[size_t(y)][size_t(x)]; };
    Canvas& c = pic.canvas;
    for (int y = -3; y < h + 8; ++y)
        for (int x = -3; x < w + 8; ++x) {
            const Byte under = c.get(left + x, top + y);
            // The shadow is the mask moved by (5, 5). Sky pixels alone are darkened, because
            // shade_of means nothing for other ramps; a shade of 0.6 becomes 0.27. The outline and
            // the letters come later and cover what lies beneath them.
            if (inside(x - 5, y - 5) && sky.holds(under)) c.set(left + x, top + y, sky.at(sky.shade_of(under) * 0.45));
        }
    for (int y = -2; y < h + 2; ++y)
        for (int x = -2; x < w + 2; ++x) {
            bool near = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) near = near || (dx * dx + dy * dy <= 5 && inside(x + dx, y + dy));
            // The limit of 5 accepts the whole 5 x 5 neighbourhood except its four corners, which
            // gives a two-pixel outline with rounded corners.
            if (near && !inside(x, y)) c.set(left + x, top + y, outline);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inside(x, y)) continue;
            // Upper half: dark blue to white at the horizon line; lower half: brown to gold.
            const double t = double(y) / (h - 1);
            const double s = t < 0.5 ? 0.05 + t * 1.8 : 0.55 + (t - 0.5) * 0.9;
            Byte px = Dithered(chrome, s, x, y);
            // A bevel: top and left edges are lit, bottom and right ones darkened. The dark test
            // comes second and wins where a pixel has both kinds of edge. Edges skip the dithering
            // to stay crisp.
            if (!inside(x, y - 1) || !inside(x - 1, y)) px = chrome.at(std::min(1.0, s + 0.35));
            if (!inside(x, y + 1) || !inside(x + 1, y)) px = chrome.at(std::max(0.0, s - 0.3));
            c.set(left + x, top + y, px);
        }
    // Sparkles on the upper left corners of T and R.
    for (int gx : {4, w - 5 * 9 + 3}) {
        // The 9 in the loop above is the cell size given to TextMask; w - 45 is where the last
        // letter begins. Change both together.
        const int cx = left + gx, cy = top + 3;
        for (int d = -6; d <= 6; ++d) {
            c.set(cx + d, cy, glint);
            c.set(cx, cy + d, glint);
        }
        for (int d = -2; d <= 2; ++d) {
            c.set(cx + d, cy + d, glint);
            c.set(cx + d, cy - d, glint);
        }
    }
}

// A small runner, side view, in one colour; feet at (x, y).
void DrawRunner(Canvas& c, int x, int y, Byte ink) {
    c.fill_circle(x + 3, y - 27, 3, ink);  // head
    for (int t = -1; t <= 1; ++t) {
        // Three neighbouring lines make a limb thick. The front shin's lines all end in one point,
        // so it tapers to the ankle.
        c.line(x + 2 + t, y - 23, x - 1 + t, y - 12, ink);  // body
        c.line(x - 1 + t, y - 12, x + 6 + t, y - 6, ink);   // front thigh
        c.line(x + 6, y - 6 + t, x + 4, y, ink);            // front shin
        c.line(x - 1 + t, y - 12, x - 6, y - 6 + t, ink);   // back thigh
        c.line(x - 6, y - 6 + t, x - 11, y - 4 + t, ink);   // back shin
    }
    c.line(x + 1, y - 21, x + 7, y - 17, ink);  // front arm
    c.line(x + 7, y - 17, x + 9, y - 21, ink);
    c.line(x + 1, y - 21, x - 4, y - 17, ink);  // back arm
    c.line(x - 4, y - 17, x - 7, y - 19, ink);
    c.line(x + 4, y, x + 8, y, ink);  // shoe
}

bool MakeTrotter(const std::string& dir) {
    // The scene is painted from back to front, later layers covering earlier ones. Ramps and
    // single colours use entries 1 to 183, which leaves 255 free for its own setting.
    MonPicture pic;
    const Ramp sky = pic.ramp(72, {{0.0, {3, 2, 12}},
                                   {0.3, {16, 5, 28}},
                                   {0.55, {38, 10, 34}},
                                   {0.75, {56, 22, 22}},
                                   {0.9, {62, 40, 14}},
                                   {1.0, {63, 56, 30}}});
    const Ramp sun = pic.ramp(32, {{0.0, {54, 10, 28}}, {0.45, {63, 34, 10}}, {1.0, {63, 63, 44}}});
    const Ramp far_hills = pic.ramp(16, {{0.0, {14, 4, 22}}, {1.0, {44, 16, 38}}});
    const Ramp near_hills = pic.ramp(16, {{0.0, {5, 1, 10}}, {1.0, {22, 6, 24}}});
    // The stops at 0.48, 0.5 and 0.52 fall between two neighbouring entries: offset 15 (0.484) is
    // still light blue, offset 16 (0.516) already brown. That jump is the hard horizon line of the
    // chrome.
    const Ramp chrome = pic.ramp(32, {{0.0, {4, 6, 28}},
                                      {0.48, {44, 54, 63}},
                                      {0.5, {63, 63, 63}},
                                      {0.52, {20, 8, 2}},
                                      {0.8, {58, 30, 6}},
                                      {1.0, {63, 60, 36}}});
    const Ramp ground = pic.ramp(12, {{0.0, {1, 0, 3}}, {1.0, {12, 3, 12}}});
    const Byte outline = pic.colour({3, 0, 8});
    const Byte glint = pic.colour({63, 63, 63});
    const Byte star = pic.colour({56, 52, 63});
    pic.set(255, {63, 63, 63});  // not shown: the viewer keeps register 255

    Canvas& c = pic.canvas;
    constexpr int kHorizon = 142;
    constexpr int sun_x = 160, sun_y = kHorizon - 26, sun_r = 40;
    for (int y = 0; y < kHorizon; ++y)
        for (int x = 0; x < kW; ++x) {
            // Stretching the vertical distance makes the glow wider than high. It adds 0.22 at the
            // sun's centre and about 0.08 at distance 70; Dithered clamps the sum.
            const double d = std::hypot(x - sun_x, (y - sun_y) * 1.4);
            const double glow = 0.22 * std::exp(-d / 70.0);
            c.set(x, y, Dithered(sky, double(y) / kHorizon + glow, x, y));
        }
    // One generator serves the stars, the water sparkles and the grass in turn, so an extra draw
    // in one place changes everything after it.
    Rng rng(1995);
    for (int i = 0; i < 90; ++i) {
        const int x = rng.range(0, kW - 1), y = rng.range(0, 60);
        if (rng.range(0, 3) == 0 || y > 40)
            c.set(x, y, sky.at(0.45 + y / 200.0));
        else
            c.set(x, y, star);
    }
    // Sun: a vertical gradient, its lower half cut by widening gaps.
    for (int y = sun_y - sun_r; y <= kHorizon; ++y)
        for (int x = sun_x - sun_r; x <= sun_x + sun_r; ++x) {
            if (std::hypot(x - sun_x, y - sun_y) > sun_r) continue;
            const int below = y - (sun_y - 20);
            // Gaps open at every ninth row below row 96 and grow by one row each time: 105 to 106,
            // 114 to 116, 123 to 126. In the first nine rows the remainder is never below 1, so
            // nothing is cut there. The sky shows through.
            if (below > 0 && (below % 9) < 1 + below / 9) continue;
            c.set(x, y, Dithered(sun, 1.0 - double(y - (sun_y - sun_r)) / (2 * sun_r), x, y));
        }
    // Two rows of hills in front of the sun: lit ridges, darker below.
    auto hills = [&](const Ramp& ramp, double base, double height, double scale, uint32_t seed) {
        for (int x = 0; x < kW; ++x) {
            // A fixed second noise coordinate turns the noise into a curve along x. The far hills'
            // ridge lies between rows 102 and 146; where it is below the horizon, no hill is
            // drawn.
            const int ridge = int(base - height * Fractal(x / scale, 0.5, seed));
            for (int y = std::max(0, ridge); y < kHorizon; ++y) {
                const double depth = double(y - ridge);
                c.set(x, y, Dithered(ramp, 0.85 * std::exp(-depth / 9.0) + 0.1, x, y));
            }
        }
    };
    hills(far_hills, kHorizon + 4, 44, 70, 7);
    hills(near_hills, kHorizon + 10, 30, 45, 21);
    // The lake mirrors the scene, darker and rippled.
    for (int y = kHorizon; y < 178; ++y) {
        const int dist = y - kHorizon;
        // The ripple widens towards the viewer, from 1 pixel at the horizon to 4.5 in the last
        // lake row.
        const int shift = int(std::lround(std::sin(dist * 1.3) * (1 + dist / 10.0)));
        for (int x = 0; x < kW; ++x) {
            // Reads upwards from row 141, three rows for every two of water: dist 10 takes row
            // 126, dist 35 row 89. The source is always above the horizon, so the lake never
            // mirrors itself, but the sky, sun and hills must be finished first.
            const Byte src = c.get(std::clamp(x + shift, 0, kW - 1), kHorizon - 1 - dist * 3 / 2);
            Byte px = src;
            for (const Ramp* r : {&sky, &sun, &far_hills, &near_hills})
                if (r->holds(src)) px = r->at(r->shade_of(src) * (0.78 - dist * 0.006));
            c.set(x, y, px);
        }
    }
    // Sparkles of the sun on the water.
    for (int i = 0; i < 70; ++i) {
        const int y = rng.range(kHorizon + 2, 176);
        // The band of sparkles narrows towards the shore, from 26 pixels either side of the sun
        // near the horizon to 15 at row 176.
        const int half = std::max(2, 26 - (y - kHorizon) / 3);
        const int x = sun_x + rng.range(-half, half), len = rng.range(2, 7);
        for (int k = 0; k < len; ++k) c.set(x + k, y, sun.at(0.9));
    }
    // Dark shore with grass blades and the runner.
    for (int x = 0; x < kW; ++x) {
        const int top = 176 + int(8 * Fractal(x / 60.0, 2.5, 3) - 4 * std::sin(x / 50.0));
        for (int y = top; y < kH; ++y) c.set(x, y, Dithered(ground, 0.55 - (y - top) / 30.0, x, y));
        if (rng.range(0, 2) == 0) c.line(x, top, x + rng.range(-2, 2), top - rng.range(2, 7), ground.at(0.4));
    }
    DrawRunner(c, 236, 182, outline);
    // Birds.
    for (auto [bx, by] : {std::pair{54, 98}, {66, 92}, {78, 101}, {262, 84}}) {
        c.line(bx - 3, by - 2, bx, by, outline);
        c.line(bx, by, bx + 3, by - 2, outline);
    }
    // Comes last, because the shadow has to find the finished sky under it.
    DrawTitle(pic, chrome, sky, outline, glint, 14);
    return pic.write(dir + "/trotter.mon");
}

// ------------------------------------------------------------- the fall

// A figure falling head first with arms stretched out; (x, y) is the chest.
void DrawFaller(Canvas& c, int x, int y, Byte skin, Byte shirt, Byte shirt_dark, Byte trousers, Byte hair, Byte ink) {
    // Outline first, one pixel wider.
    auto body = [&](int grow, Byte sk, Byte sh, Byte sd, Byte tr, Byte ha) {
        // Each limb is 3 + 2 * grow lines wide. The shirt's shade further down takes no grow, as
        // it lies within the shirt.
        for (int t = -1 - grow; t <= 1 + grow; ++t) {
            c.line(x - 2 + t, y, x - 12 + t, y - 9, sk);   // left arm up-left
            c.line(x + 2 + t, y, x + 11 + t, y - 10, sk);  // right arm
        }
        c.fill_ellipse(x, y - 1, 4 + grow, 7 + grow, sh);  // shirt
        c.fill_ellipse(x + 1, y - 2, 2, 5, sd == sh ? sh : sd);
        for (int t = -1 - grow; t <= 1 + grow; ++t) {
            c.line(x - 2 + t, y - 7, x - 7 + t, y - 18, tr);  // legs spread upwards
            c.line(x + 2 + t, y - 7, x + 5 + t, y - 19, tr);
        }
        c.fill_circle(x, y + 10, 4 + grow, sk);  // head below the body
        c.fill_ellipse(x, y + 14, 4 + grow, 2 + grow, ha);
    };
    // The grown figure in plain ink must come first: the coloured one then covers all but its rim,
    // which remains as the outline.
    body(1, ink, ink, ink, ink, ink);
    body(0, skin, shirt, shirt_dark, trousers, hair);
    c.set(x - 2, y + 10, ink);  // eyes
    c.set(x + 2, y + 10, ink);
    c.line(x - 1, y + 12, x + 1, y + 12, ink);  // open mouth
}

bool MakeFall(const std::string& dir) {
    // Painted from back to front like the other picture, with entries 1 to 200 taken by ramps and
    // single colours.
    MonPicture pic;
    const Ramp sky = pic.ramp(64, {{0.0, {1, 2, 9}}, {0.45, {4, 10, 26}}, {0.8, {14, 30, 42}}, {1.0, {34, 48, 54}}});
    const Ramp moon = pic.ramp(12, {{0.0, {38, 42, 46}}, {1.0, {63, 63, 56}}});
    const Ramp haze = pic.ramp(20, {{0.0, {6, 12, 24}}, {1.0, {26, 36, 46}}});
    const Ramp rock = pic.ramp(40, {{0.0, {3, 2, 5}}, {0.5, {20, 14, 16}}, {0.85, {40, 32, 30}}, {1.0, {56, 52, 48}}});
    const Ramp water = pic.ramp(24, {{0.0, {8, 20, 32}}, {0.6, {30, 48, 58}}, {1.0, {60, 63, 63}}});
    const Ramp mist = pic.ramp(24, {{0.0, {14, 24, 34}}, {1.0, {50, 56, 60}}});
    const Ramp grass = pic.ramp(8, {{0.0, {2, 8, 6}}, {1.0, {14, 30, 16}}});
    const Byte skin = pic.colour({58, 42, 32});
    const Byte shirt = pic.colour({56, 12, 8});
    const Byte shirt_dark = pic.colour({34, 4, 6});
    const Byte trousers = pic.colour({10, 18, 42});
    const Byte hair = pic.colour({24, 12, 4});
    const Byte ink = pic.colour({2, 2, 5});
    const Byte star = pic.colour({50, 54, 63});
    const Byte streak = pic.colour({36, 46, 56});
    pic.set(255, {63, 63, 63});  // not shown: the viewer keeps register 255

    Canvas& c = pic.canvas;
    constexpr int moon_x = 214, moon_y = 38, moon_r = 17;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double d = std::hypot(x - moon_x, y - moon_y);
            c.set(x, y, Dithered(sky, y / 150.0 + 0.3 * std::exp(-d / 40.0), x, y));
        }
    Rng rng(1996);
    for (int i = 0; i < 110; ++i) {
        const int x = rng.range(0, kW - 1), y = rng.range(0, 90);
        if (std::hypot(x - moon_x, y - moon_y) > moon_r + 12) c.set(x, y, rng.range(0, 2) ? sky.at(0.7) : star);
    }
    for (int y = moon_y - moon_r; y <= moon_y + moon_r; ++y)
        for (int x = moon_x - moon_r; x <= moon_x + moon_r; ++x) {
            const double d = std::hypot(x - moon_x, y - moon_y);
            if (d > moon_r) continue;
            const double crater = Fractal(x / 6.0, y / 6.0, 11) > 0.6 ? 0.25 : 0.0;
            // The disc loses 0.4 towards its rim and is lit from the left: the slope in x adds
            // about 0.2 at the left edge and takes as much away at the right.
            c.set(x, y, Dithered(moon, 1.0 - d / moon_r * 0.4 - crater - (x - moon_x) / 80.0, x, y));
        }
    // Far canyon walls in the haze: mesas with flat tops.
    for (int x = 0; x < kW; ++x) {
        const double n = Fractal(x / 40.0, 1.5, 5);
        // Rounding the noise to five levels of 7 rows makes the flat tops: n = 0.5 gives level 2,
        // so row 86. The second noise roughens that by up to 2 rows.
        const int top = 100 - int(std::floor(n * 5) * 7) + int(3 * Fractal(x / 6.0, 3.5, 6));
        for (int y = top; y < kH; ++y) {
            const double layers = 0.06 * std::sin(y * 0.8 + 3 * Fractal(x / 30.0, 0.5, 8));
            c.set(x, y, Dithered(haze, 0.2 + (y - top) / 140.0 + layers, x, y));
        }
    }
    // The two near cliffs: lit on the edge that faces the gap, layered strata.
    auto cliff = [&](bool left, int edge_top, int face_base, int plateau, uint32_t seed) {
        for (int y = plateau; y < kH; ++y) {
            const double down = double(y - plateau) / (kH - plateau);
            const int wobble = int(14 * Fractal(y / 25.0, 0.5, seed) + 5 * Fractal(y / 6.0, 1.5, seed));
            // Squaring down keeps the upper face steep and lets it recede faster below. The left
            // cliff goes from 118 to 70 and at half height is still at 106, before the wobble of
            // up to 18 pixels is added.
            const int edge = int(edge_top + (face_base - edge_top) * down * down) + wobble;
            for (int i = 0; i < edge; ++i) {
                // i counts from the picture's border inwards, so the right cliff is the same shape
                // mirrored, and the light at i near edge always falls on the side of the gap.
                const int x = left ? i : kW - 1 - i;
                const double lit = std::exp(-(edge - i) / 10.0);
                const double strata = 0.12 * std::sin((y + 6 * Fractal(i / 20.0, y / 40.0, seed)) * 0.6);
                const double grain = 0.2 * Fractal(i / 5.0, y / 3.0, seed + 3);
                const double t = 0.15 + 0.6 * lit + strata + grain - 0.25 * down;
                c.set(x, y, Dithered(rock, t, x, y));
            }
            // Grass grows upwards from the plateau's first row alone. The limit is drawn anew for
            // each g, so taller blades become rarer, and higher pixels are lighter.
            if (y == plateau)
                for (int i = 0; i < edge; ++i)
                    for (int g = 1; g <= rng.range(1, 4); ++g)
                        c.set(left ? i : kW - 1 - i, y - g, grass.at(0.3 + 0.2 * g));
        }
    };
    cliff(true, 118, 70, 58, 31);
    cliff(false, 64, 38, 104, 41);
    // The waterfall leaves the right cliff's top and drops into the mist.
    for (int y = 100; y < kH; ++y) {
        // The square root bends the fall like a thrown stream: its left edge starts at x = 256 and
        // reaches 235 in the last row, while the width grows from 14 to 26.
        const int x0 = kW - 64 - int(std::sqrt(double(y - 100)) * 2.2);
        const int width = 14 + (y - 100) / 8;
        for (int x = x0; x < x0 + width; ++x) {
            // Noise cells 1.6 pixels wide and about 46 rows high turn the noise into long vertical
            // streaks.
            const double streaks = Fractal(x / 1.6, y / 24.0 - y * 0.02, 51);
            c.set(x, y, Dithered(water, 0.25 + 0.8 * streaks - 0.15 * (x - x0) / width, x, y));
        }
    }
    // The mist at the foot of the gorge lightens everything it covers.
    for (int y = 130; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double density = (y - 135) / 40.0 + 0.5 * (Fractal(x / 30.0, y / 12.0, 61) - 0.5);
            // Density is compared with the dither threshold, so thin mist covers single pixels and
            // lets the rock show between them. It averages zero at row 135 and exceeds every
            // threshold at the bottom, where the cover is complete.
            if (density > Bayer(x, y)) c.set(x, y, Dithered(mist, 0.9 * density, x, y));
        }
    // Speed lines above the falling hero.
    for (int i = 0; i < 9; ++i) {
        // The nine lines centre on x = 162, the figure's own x, and are drawn before it so that it
        // covers them where they meet.
        const int x = 142 + i * 5 + rng.range(-1, 1), y0 = 66 + rng.range(0, 8);
        c.line(x, y0, x, y0 + rng.range(10, 22), streak);
    }
    DrawFaller(c, 162, 108, skin, shirt, shirt_dark, trousers, hair, ink);
    return pic.write(dir + "/fall.mon");
}

// The second picture is not attempted when the first cannot be written.
bool MakeIntroPictures(const std::string& dir) { return MakeTrotter(dir) && MakeFall(dir); }

MKDATA_ARTWORK(50, "die Introbilder", MakeIntroPictures);

}  // namespace
}  // namespace mkdata
