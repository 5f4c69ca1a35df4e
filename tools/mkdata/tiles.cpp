/*
 * Paints the three 320 x 200 tile pictures ground, sky and deko. Ground and deko are made of
 * 16-pixel tiles: a function returns a tile or a block of them as a canvas, and place copies it to
 * the spot given by its tile index, transparent pixels included. The sky is painted as one wide
 * picture, from the gradient in the distance to the nearest hills and then the trees. The noise
 * and the pebbles wrap round at the tile border, and the front earth comes from one fixed seed, so
 * that its tiles fit side by side. Each make function returns the result of writing its picture.
 */
#include "tools/mkdata/tiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "tools/mkdata/paint.h"

namespace tiles {
namespace {

using mkdata::Canvas;
using mkdata::Point;
using mkdata::Rng;
using mkdata::shade;

constexpr int kTile = 16;

// Twenty tiles to a row of 320 pixels: tile 25 is column 5 of row 1, at (80, 16).
Point corner_of(Byte tile) { return {(tile % 20) * kTile, (tile / 20) * kTile}; }

// Puts art (one tile or a block of tiles) at the tile's place, opaque.
void place(Canvas& picture, Byte tile, const Canvas& art) {
    const Point at = corner_of(tile);
    picture.blit(art, at.x, at.y, false);
}

// Blotchy noise in 0..1 that repeats every tile (a 4 x 4 lattice, bilinear).
class TileNoise {
public:
    explicit TileNoise(uint32_t seed) {
        Rng rng(seed);
        for (auto& row : lattice_)
            for (double& v : row) v = rng.range(0, 1000) / 1000.0;
    }
    double at(int x, int y) const {
        const int cx = (x & 15) / 4, cy = (y & 15) / 4;
        const double fx = ((x & 15) % 4) / 4.0, fy = ((y & 15) % 4) / 4.0;
        // The index wraps as well: at x = 15 the cell is 3 and fx 0.75, so the value is already
        // three quarters of the way to column 0, with which the next tile begins.
        auto v = [&](int i, int j) { return lattice_[(cy + j) % 4][(cx + i) % 4]; };
        return (v(0, 0) * (1 - fx) + v(1, 0) * fx) * (1 - fy) + (v(0, 1) * (1 - fx) + v(1, 1) * fx) * fy;
    }

private:
    double lattice_[4][4];
};

// Three shades of a ramp laid out by the noise.
Canvas mottled(mkdata::Ramp ramp, int level, uint32_t seed) {
    const TileNoise noise(seed);
    Canvas tile(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const double n = noise.at(x, y);
            // With level 6 the tile gets shades 5, 6 and 7. Every pixel is set, and later steps
            // that shift the colour they find rely on this.
            tile.set(x, y, shade(ramp, level + (n > 0.66 ? 1 : 0) - (n < 0.33 ? 1 : 0)));
        }
    return tile;
}

void darken_all(Canvas& tile, int by) {
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            if (tile.get(x, y)) tile.set(x, y, mkdata::lighter(tile.get(x, y), -by));
}

// A small lit pebble with its shadow.
void pebble(Canvas& tile, int x, int y, int w, int h, mkdata::Ramp ramp) {
    // Wrapping with & 15 continues a pebble at the opposite edge: one of width 2 at x 15 sets
    // columns 15 and 0.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) tile.set((x + i) & 15, (y + j) & 15, shade(ramp, 9));
    tile.set(x & 15, y & 15, shade(ramp, 12));
    for (int i = 0; i < w; ++i) tile.set((x + i) & 15, (y + h) & 15, shade(mkdata::Brown, 3));
}

Canvas earth_texture(uint32_t seed, bool stones) {
    Canvas tile = mottled(mkdata::Brown, 6, seed);
    Rng rng(seed * 7 + 1);
    for (int i = 0; i < 8; ++i) tile.set(rng.range(0, 15), rng.range(0, 15), shade(mkdata::Brown, 4));
    for (int i = 0; i < 3; ++i)
        pebble(tile, rng.range(0, 15), rng.range(0, 15), rng.range(1, 2), 1, i == 0 ? mkdata::Sand : mkdata::Brown);
    // The stones use no random numbers and keep clear of the border, so the tile fits beside plain
    // earth of the same seed.
    if (stones) {
        pebble(tile, 2, 3, 4, 2, mkdata::Stone);
        pebble(tile, 9, 9, 3, 3, mkdata::Stone);
        pebble(tile, 12, 2, 2, 1, mkdata::Stone);
    }
    return tile;
}

// Grass over the top rows of columns x0..x1; depth(x) is its last row.
void grass(Canvas& tile, int x0, int x1, const std::function<int(int)>& depth, uint32_t seed) {
    Rng rng(seed);
    for (int x = x0; x <= x1; ++x) {
        const int d = depth(x);
        if (d < 1) continue;
        for (int y = 0; y <= d; ++y) {
            int level = y == 1 ? 13 : y == 2 ? 11 : 9;
            if (y >= 3 && (x + y) % 3 == 0) level = 8;
            tile.set(x, y, shade(mkdata::Green, level));
        }
        tile.set(x, 0, shade(mkdata::Forest, 3));
        tile.set(x, d, shade(mkdata::Forest, 6));
        // Casts a shadow on the earth below. It shades the colour it finds, so row d + 1 has to
        // hold earth already, and d must stay below 15.
        tile.set(x, d + 1, mkdata::lighter(tile.get(x, d + 1), -3));
        if (rng.range(0, 3) == 0) tile.set(x, 1, shade(mkdata::Green, 15));
        // The second draw is made only where d is above 4, so changing a depth also changes the
        // random blades of the columns after it.
        if (d > 4 && rng.range(0, 2) == 0) tile.set(x, 3, shade(mkdata::Green, 11));
    }
}

int fringe(int x) {
    static constexpr int kDepth[kTile] = {6, 7, 8, 7, 6, 6, 7, 9, 8, 7, 6, 7, 8, 8, 7, 6};
    return kDepth[x & 15];
}

enum Side : unsigned { Top = 1, Left = 2, Right = 4, Bottom = 8 };

// Outlines the open sides (and a top without grass), lit from the top left,
// with rounded outer corners.
void open_edges(Canvas& tile, unsigned sides, bool outline_top) {
    const Byte ink = mkdata::ink();
    auto shift = [&](int x, int y, int by) {
        // Skips ink, as the bands cross lines drawn before: on a brick tile open at the top and
        // left, the lit column 1 meets the ink of row 0.
        if (tile.get(x, y) != ink) tile.set(x, y, mkdata::lighter(tile.get(x, y), by));
    };
    if (outline_top && (sides & Top))
        for (int x = 0; x < kTile; ++x) {
            tile.set(x, 0, ink);
            shift(x, 1, 3);
            shift(x, 2, 1);
        }
    if (sides & Bottom)
        for (int x = 0; x < kTile; ++x) {
            tile.set(x, 15, ink);
            shift(x, 14, -2);
            shift(x, 13, -1);
        }
    for (int y = 0; y < kTile; ++y) {
        if (sides & Left) {
            tile.set(0, y, ink);
            shift(1, y, 2);
        }
        if (sides & Right) {
            tile.set(15, y, ink);
            shift(14, y, -2);
        }
    }
    // Corners are cut last, since the side lines have run through them, and only where two open
    // sides meet; a lone open side has to join the line of the next tile.
    if ((sides & Top) && (sides & Left)) tile.set(0, 0, 0);
    if ((sides & Top) && (sides & Right)) tile.set(15, 0, 0);
    if ((sides & Bottom) && (sides & Left)) tile.set(0, 15, 0);
    if ((sides & Bottom) && (sides & Right)) tile.set(15, 15, 0);
}

Canvas earth_tile(unsigned sides) {
    Canvas tile = earth_texture(11, false);
    if (sides & Top) grass(tile, 0, 15, fringe, 5);
    open_edges(tile, sides, false);
    return tile;
}

Canvas brick_texture() {
    // The ground colour is the mortar: bricks of 7 x 3 in cells of 8 x 4 leave one column and one
    // row of it free.
    Canvas tile(kTile, kTile, shade(mkdata::Stone, 5));
    static constexpr int kShade[8] = {8, 7, 9, 8, 7, 8, 9, 7};
    for (int course = 0; course < 4; ++course) {
        const int offset = course % 2 ? 4 : 0;
        // Starts at -1 for the odd courses, which are shifted by 4: their first brick begins at x
        // -4 and shows columns 0 to 2. In even courses that brick is wholly outside and skipped.
        for (int brick = -1; brick < 2; ++brick) {
            const int x0 = brick * 8 + offset, y0 = course * 4;
            const int level = kShade[(course * 2 + brick + 1) % 8];
            for (int y = y0; y < y0 + 3; ++y)
                for (int x = x0; x < x0 + 7; ++x) {
                    if (x < 0 || x >= kTile) continue;
                    int l = level;
                    if (y == y0) l += 2;
                    if (y == y0 + 2 || x == x0 + 6) l -= 1;
                    tile.set(x, y, shade(mkdata::Brick, l));
                }
        }
    }
    return tile;
}

Canvas brick_tile(unsigned sides) {
    Canvas tile = brick_texture();
    // A stone coping replaces the upper five rows where the wall is open above. It has to be there
    // before open_edges, which draws ink over row 0 and lightens rows 1 and 2.
    if (sides & Top) {
        tile.fill_rect(0, 0, kTile, 5, shade(mkdata::Stone, 10));
        tile.line(0, 1, 15, 1, shade(mkdata::Stone, 13));
        tile.line(0, 4, 15, 4, shade(mkdata::Stone, 5));
        tile.set(7, 3, shade(mkdata::Stone, 8));
        tile.set(12, 2, shade(mkdata::Stone, 8));
    }
    open_edges(tile, sides, true);
    return tile;
}

// A 4 x 4 block of tiles by open sides: columns left, middle, right, both;
// rows top, middle, bottom, both.
void place_block(Canvas& picture, Byte base, const std::function<Canvas(unsigned)>& make) {
    // Row and column each give their sides, and both are joined: row 2, column 0 makes a tile open
    // at the left and bottom, at base + 40; row 3, column 3 one open all round, at base + 63.
    static constexpr unsigned kColumnSides[4] = {Left, 0, Right, Left | Right};
    static constexpr unsigned kRowSides[4] = {Top, 0, Bottom, Top | Bottom};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            place(picture, Byte(base + column + 20 * row), make(kColumnSides[column] | kRowSides[row]));
}

Canvas grass_into_wall(bool from_left) {
    Canvas tile = earth_texture(11, false);
    // Depth 7 - x falls from 7 in column 0 to 1 in column 6, the least that grass draws, so the
    // slope runs out towards the bare earth. The other direction is the mirror image.
    grass(
        tile, 0, 6, [](int x) { return 7 - x; }, 9);
    return from_left ? tile : tile.mirrored();
}

Canvas stone_block(int variant) {
    Canvas tile = mottled(mkdata::Stone, 9, 23);
    for (int i = 0; i < kTile; ++i) {
        tile.set(i, 0, shade(mkdata::Stone, 13));
        tile.set(0, i, shade(mkdata::Stone, 13));
        tile.set(i, 1, shade(mkdata::Stone, 11));
        tile.set(1, i, shade(mkdata::Stone, 11));
        tile.set(i, 14, shade(mkdata::Stone, 6));
        tile.set(14, i, shade(mkdata::Stone, 6));
        tile.set(i, 15, shade(mkdata::Stone, 3));
        tile.set(15, i, shade(mkdata::Stone, 3));
    }
    // A middle shade where the lit and the dark edges meet; set after the loop, which writes both
    // corners too.
    tile.set(0, 15, shade(mkdata::Stone, 8));
    tile.set(15, 0, shade(mkdata::Stone, 8));
    if (variant == 1) {
        const Point crack[] = {{5, 1}, {6, 4}, {5, 6}, {7, 9}, {6, 11}, {8, 13}};
        for (size_t i = 0; i + 1 < std::size(crack); ++i)
            tile.line(crack[i].x, crack[i].y, crack[i + 1].x, crack[i + 1].y, shade(mkdata::Stone, 3));
        tile.line(7, 9, 10, 10, shade(mkdata::Stone, 3));
    }
    // The green cover thins out downwards: the dither level is 16 in row 0, which takes every
    // pixel, and 6 in row 5, so 6 of 16. fringe(x) / 3 is 2 or 3, which ends the cover at row 4 or
    // 5.
    if (variant == 2)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < kTile; ++x)
                if (y < 3 + fringe(x) / 3 && mkdata::dither(x, y, 16 - y * 2))
                    tile.set(x, y, shade(mkdata::Forest, y == 0 ? 9 : 8 - y / 2));
    return tile;
}

Canvas crate() {
    Canvas tile(kTile, kTile, shade(mkdata::Brown, 8));
    for (int y = 2; y < 14; y += 4) tile.line(2, y + 3, 13, y + 3, shade(mkdata::Brown, 5));
    mkdata::capsule(tile, {2, 13}, {13, 2}, 0, shade(mkdata::Brown, 10));
    mkdata::capsule(tile, {3, 13}, {13, 3}, 0, shade(mkdata::Brown, 6));
    tile.frame_rect(0, 0, kTile, kTile, shade(mkdata::Brown, 3));
    tile.frame_rect(1, 1, 14, 14, shade(mkdata::Brown, 11));
    tile.line(2, 14, 14, 14, shade(mkdata::Brown, 5));
    tile.line(14, 2, 14, 14, shade(mkdata::Brown, 5));
    for (Point nail : {Point{2, 2}, Point{13, 2}, Point{2, 13}, Point{13, 13}})
        tile.set(nail.x, nail.y, shade(mkdata::Stone, 13));
    return tile;
}

// A plank ledge: open_left / open_right give it rounded, bolted ends.
Canvas plank(bool open_left, bool open_right) {
    Canvas tile(kTile, kTile);
    tile.fill_rect(0, 1, kTile, 4, shade(mkdata::Brown, 9));
    tile.line(0, 1, 15, 1, shade(mkdata::Brown, 12));
    tile.line(0, 4, 15, 4, shade(mkdata::Brown, 6));
    tile.line(3, 2, 6, 2, shade(mkdata::Brown, 7));
    tile.line(10, 3, 13, 3, shade(mkdata::Brown, 7));
    tile.line(8, 1, 8, 4, shade(mkdata::Brown, 5));
    tile.line(0, 0, 15, 0, mkdata::ink());
    tile.line(0, 5, 15, 5, mkdata::ink());
    // rope binding under the joint
    tile.line(8, 6, 8, 7, shade(mkdata::Sand, 9));
    tile.set(7, 6, mkdata::ink());
    tile.set(9, 6, mkdata::ink());
    tile.set(8, 8, mkdata::ink());
    // Closes one end: ink down the column, corners cleared for a rounded look, and a bolt further
    // in. It has to come after the long ink lines, whose ends it removes.
    auto end = [&](int x, int inner) {
        tile.line(x, 1, x, 4, mkdata::ink());
        tile.set(x, 0, 0);
        tile.set(x, 5, 0);
        tile.set(inner, 2, shade(mkdata::Stone, 13));
        tile.set(inner, 3, shade(mkdata::Stone, 7));
    };
    if (open_left) end(0, 2);
    if (open_right) end(15, 13);
    return tile;
}

bool make_ground(const std::string& dir) {
    Canvas picture(320, 200);
    place_block(picture, ground::EarthBase, earth_tile);
    place_block(picture, ground::BrickBase, brick_tile);
    place(picture, ground::GrassIntoWallLeft, grass_into_wall(true));
    place(picture, ground::GrassIntoWallRight, grass_into_wall(false));
    Canvas stones = earth_texture(11, true);
    place(picture, ground::EarthWithStones, stones);
    Canvas flowers = earth_tile(Top);
    for (Point p : {Point{3, 2}, Point{9, 3}, Point{13, 1}}) {
        flowers.set(p.x, p.y, shade(p.x == 9 ? mkdata::Gold : mkdata::Pink, 13));
        flowers.set(p.x + 1, p.y + 1, shade(mkdata::Gold, 14));
    }
    place(picture, ground::GrassTopFlowers, flowers);
    for (int variant = 0; variant < 3; ++variant)
        place(picture, Byte(ground::StoneBlock + variant), stone_block(variant));
    place(picture, ground::Crate, crate());
    place(picture, ground::PlankLeft, plank(true, false));
    place(picture, ground::Plank, plank(false, false));
    place(picture, ground::PlankRight, plank(false, true));
    place(picture, ground::PlankSingle, plank(true, true));
    Canvas back_earth = earth_texture(31, false), back_brick = brick_texture(), back_stone = stone_block(0);
    for (Canvas* back : {&back_earth, &back_brick, &back_stone}) darken_all(*back, 4);
    place(picture, ground::BackEarth, back_earth);
    place(picture, ground::BackBrick, back_brick);
    place(picture, ground::BackStone, back_stone);
    return mkdata::write_pic(dir, ground::Picture, picture);
}

MKDATA_ARTWORK(10, "den Kachelsatz ground", make_ground);

// ---------------------------------------------------------------- sky

constexpr int kSkyWidth = 320, kSkyHeight = 192;

// A skyline that repeats every 320 pixels: sines with whole periods.
struct Wave {
    double amplitude;
    int periods;
    double phase;
};
double skyline(int x, double base, std::initializer_list<Wave> waves) {
    double y = base;
    // Rows count downwards, so the waves are subtracted and a positive sine raises the line. Base
    // 150 with amplitudes 8, 5 and 2 stays within rows 135 to 165.
    for (const Wave& w : waves) y -= w.amplitude * std::sin(2 * std::numbers::pi * w.periods * x / kSkyWidth + w.phase);
    return y;
}

// Dithered vertical blend over a ramp: `from` at row y0 to `to` at row y1.
Byte blend(int x, int y, mkdata::Ramp ramp, int from, int to, int y0, int y1) {
    const double t = std::clamp(double(y - y0) / (y1 - y0), 0.0, 1.0);
    const double level = from + (to - from) * t;
    // The fraction of the level becomes the share of lighter pixels. For the sky, from 6 to 14
    // over rows 0 to 150, row 60 has level 9.2: 3 of 16 pixels get shade 10, the rest 9.
    const int base = int(std::floor(level));
    return shade(ramp, base + (mkdata::dither(x, y, int((level - base) * 16)) ? 1 : 0));
}

void cloud(Canvas& sky, int cx, int cy, int size) {
    Canvas puff(kSkyWidth, kSkyHeight);
    const Byte white = shade(mkdata::Grey, 15);
    for (Point lump : {Point{-2, 0}, Point{-1, -1}, Point{0, -1}, Point{1, 0}, Point{2, 0}})
        mkdata::fill_oval(puff, cx + lump.x * size, cy + lump.y * size, size + 1, size, white);
    puff.fill_rect(cx - 2 * size - 1, cy, 4 * size + 3, size / 2 + 1, white);
    // Tints the lower part of the cloud with pale sky blue; the loop after it turns the top pixel
    // of a column white again where the tint reached it.
    for (int y = cy; y < kSkyHeight; ++y)
        for (int x = 0; x < kSkyWidth; ++x)
            if (puff.get(x, y) && y > cy + size / 2 - 3) puff.set(x, y, shade(mkdata::Sky, 14));
    for (int y = 0; y < kSkyHeight; ++y)
        for (int x = 0; x < kSkyWidth; ++x)
            if (puff.get(x, y) && !puff.get(x, y - 1)) puff.set(x, y, shade(mkdata::Grey, 15));
    for (int shift : {-kSkyWidth, 0, kSkyWidth}) sky.blit(puff, shift, 0);
}

bool make_sky(const std::string& dir) {
    Canvas picture(320, 200);
    // Layers go from far to near, and later ones paint over the earlier: sky, clouds, mountains,
    // then two ranges of hills.
    for (int y = 0; y < kSkyHeight; ++y)
        for (int x = 0; x < kSkyWidth; ++x) picture.set(x, y, blend(x, y, mkdata::Sky, 6, 14, 0, 150));
    cloud(picture, 40, 30, 6);
    cloud(picture, 150, 52, 4);
    cloud(picture, 250, 22, 7);
    cloud(picture, 310, 70, 3);
    cloud(picture, 95, 80, 2);
    cloud(picture, 205, 95, 2);
    for (int x = 0; x < kSkyWidth; ++x) {
        const double peak = skyline(x, 118, {{16, 2, 0.5}, {12, 5, 2.0}, {5, 11, 1.0}});
        // The broad slopes without the finest wave; light and shade follow these, so that small
        // peaks do not flicker between both.
        const double mass = skyline(x, 0, {{16, 2, 0.5}, {12, 5, 2.0}});
        // A smaller row at x + 1 means that the slope rises to the right and so faces the light
        // from the left.
        const bool lit = skyline(x + 1, 0, {{16, 2, 0.5}, {12, 5, 2.0}}) < mass;
        const double snow = peak + 6 + 3 * std::sin(x * 0.7);
        for (int y = int(peak); y < kSkyHeight; ++y) {
            int level = lit ? 12 : 10;
            if (y < snow && peak < 108) level = lit ? 15 : 13;
            picture.set(x, y, blend(x, y, mkdata::Stone, level, level - 3, int(peak), 150));
        }
        const double hill = skyline(x, 150, {{8, 3, 1.2}, {5, 7, 0.3}, {2, 17, 2.0}});
        // Filled down to the bottom, as the nearer hills cover the lower part. The first row is
        // two shades lighter and forms a rim.
        for (int y = int(hill); y < kSkyHeight; ++y)
            picture.set(x, y, blend(x, y, mkdata::Forest, y == int(hill) ? 11 : 9, 6, int(hill), kSkyHeight));
        const double near = skyline(x, 172, {{6, 4, 2.5}, {4, 9, 0.8}});
        for (int y = int(near); y < kSkyHeight; ++y)
            picture.set(x, y, blend(x, y, mkdata::Forest, y == int(near) ? 8 : 6, 3, int(near), kSkyHeight));
    }
    // A row of distant trees along the far hills.
    for (int i = 0; i < 24; ++i) {
        // 137 and 320 share no factor, so the 24 trees stand in different columns, spread as 0,
        // 137, 274, 91, 228 and so on.
        const int x = (i * 137) % kSkyWidth;
        // Uses the waves of the far hills above; both lists must change together, or the trees
        // leave the ground.
        const int ground = int(skyline(x, 150, {{8, 3, 1.2}, {5, 7, 0.3}, {2, 17, 2.0}}));
        Canvas tree(kSkyWidth, kSkyHeight);
        mkdata::fill_oval(tree, x, ground - 4, 3, 5, shade(mkdata::Forest, 6));
        mkdata::fill_oval(tree, x - 1, ground - 6, 1, 2, shade(mkdata::Forest, 9));
        for (int shift : {-kSkyWidth, 0, kSkyWidth}) picture.blit(tree, shift, 0);
    }
    return mkdata::write_pic(dir, sky::Picture, picture);
}

MKDATA_ARTWORK(10, "den Kachelsatz sky", make_sky);

// ---------------------------------------------------------------- deko

Canvas tuft(bool tall) {
    Canvas tile(kTile, kTile);
    const int height = tall ? 11 : 6;
    const int blades[][2] = {{3, -2}, {5, 1}, {7, -1}, {8, 2}, {10, 0}, {12, 2}};
    for (const auto& blade : blades) {
        // A leaning blade is shorter: with height 11 an upright one ends in row 4, one with a lean
        // of 2 in row 8.
        const int top = 15 - height + std::abs(blade[1]) * 2;
        tile.line(blade[0], 15, blade[0] + blade[1], top, shade(mkdata::Green, 9 + (blade[0] % 3)));
        tile.set(blade[0] + blade[1], top, shade(mkdata::Green, 13));
    }
    mkdata::outline(tile, shade(mkdata::Forest, 3));
    return tile;
}

Canvas flower(mkdata::Ramp petals) {
    Canvas tile(kTile, kTile);
    mkdata::capsule(tile, {8, 15}, {7, 8}, 0, shade(mkdata::Green, 8));
    tile.set(9, 12, shade(mkdata::Green, 11));
    tile.set(10, 11, shade(mkdata::Green, 11));
    // An oval with both radii 1 is a full 3 x 3 square, as its corners give 2 / 2.25 = 0.89. The
    // four squares leave just (7, 6) free between them, where the gold heart goes.
    for (Point p : {Point{7, 4}, Point{5, 6}, Point{9, 6}, Point{7, 8}})
        mkdata::fill_oval(tile, p.x, p.y, 1, 1, shade(petals, 11));
    tile.set(7, 6, shade(mkdata::Gold, 14));
    tile.set(5, 5, shade(petals, 14));
    tile.set(7, 3, shade(petals, 14));
    mkdata::outline(tile, mkdata::ink());
    return tile;
}

Canvas mushroom() {
    Canvas tile(kTile, kTile);
    tile.fill_rect(6, 10, 4, 6, shade(mkdata::Sand, 13));
    // Upper half of an ellipse; the centre at 7.5 puts its axis between columns 7 and 8, over the
    // middle of the stalk in columns 6 to 9.
    for (int y = 4; y <= 9; ++y)
        for (int x = 2; x <= 13; ++x) {
            const double ex = (x - 7.5) / 6.0, ey = (y - 9.5) / 6.0;
            if (ex * ex + ey * ey <= 1.0) tile.set(x, y, shade(mkdata::Red, 9));
        }
    mkdata::rim_light(tile, 2);
    for (Point p : {Point{5, 6}, Point{9, 5}, Point{11, 8}, Point{7, 8}}) tile.set(p.x, p.y, shade(mkdata::Grey, 15));
    tile.set(6, 6, shade(mkdata::Grey, 15));
    mkdata::outline(tile, mkdata::ink());
    return tile;
}

Canvas rock() {
    Canvas tile(kTile, kTile);
    mkdata::fill_oval(tile, 8, 12, 6, 4, shade(mkdata::Stone, 9));
    mkdata::fill_oval(tile, 6, 11, 3, 2, shade(mkdata::Stone, 11));
    tile.set(5, 10, shade(mkdata::Stone, 14));
    // Empties row 15, where the oval reaches beyond the tile, so that outline can draw the closing
    // line there.
    tile.fill_rect(0, 15, kTile, 1, 0);
    mkdata::rim_light(tile, 1);
    mkdata::outline(tile, mkdata::ink());
    return tile;
}

Canvas reeds() {
    Canvas tile(kTile, kTile);
    for (int x : {4, 8, 11}) {
        const int top = 3 + x % 3;
        tile.line(x, 15, x, top, shade(mkdata::Green, 8 + x % 2));
        tile.fill_rect(x, top - 1, 2, 4, shade(mkdata::Brown, 6));
        tile.set(x, top - 1, shade(mkdata::Brown, 9));
    }
    tile.line(6, 15, 3, 8, shade(mkdata::Green, 10));
    tile.line(10, 15, 14, 9, shade(mkdata::Green, 10));
    mkdata::outline(tile, mkdata::ink());
    return tile;
}

// Leafy lumps in three shades, lit from the top left.
void foliage(Canvas& art, int cx, int cy, int rx, int ry) {
    mkdata::fill_oval(art, cx, cy, rx, ry, shade(mkdata::Forest, 7));
    // Each further oval is smaller and lies more to the upper left. Radii 11 and 10 give a second
    // one with radii 7 and 6 moved by 2, and a third with radii 3 and 3 moved by 3 pixels.
    mkdata::fill_oval(art, cx - rx / 4, cy - ry / 4, rx * 2 / 3, ry * 2 / 3, shade(mkdata::Green, 7));
    mkdata::fill_oval(art, cx - rx / 3, cy - ry / 3, rx / 3, ry / 3, shade(mkdata::Green, 10));
}

// Bush pieces: a cap, a middle that repeats every tile, a cap.
Canvas bush() {
    Canvas art(4 * kTile, kTile);
    foliage(art, 10, 10, 5, 5);
    // Equal lumps on both borders of the middle tile, at x 16 and 32, make it fit its own copy to
    // the left and right.
    for (int x = 16; x <= 32; x += 16) foliage(art, x, 9, 6, 6);
    foliage(art, 24, 8, 5, 7);
    foliage(art, 38, 10, 5, 5);
    foliage(art, 56, 10, 6, 5);
    for (Point berry : {Point{22, 6}, Point{9, 9}, Point{37, 11}, Point{55, 8}})
        art.set(berry.x, berry.y, shade(mkdata::Red, 11));
    art.fill_rect(0, 15, 4 * kTile, 1, 0);
    mkdata::outline(art, mkdata::ink());
    return art;
}

Canvas fence() {
    Canvas art(3 * kTile, kTile);
    // The rails stop two pixels short of the strip's ends but run through the inner borders, and
    // the posts come every 16 pixels, so the middle tile can be repeated.
    for (int rail : {7, 11}) art.fill_rect(2, rail, 3 * kTile - 4, 2, shade(mkdata::Brown, 9));
    for (int post = 0; post < 3; ++post) {
        const int x = post * kTile + 6;
        art.fill_rect(x, 4, 4, 12, shade(mkdata::Sand, 11));
        art.set(x, 3, 0);
        art.line(x + 1, 3, x + 2, 3, shade(mkdata::Sand, 13));
        art.line(x + 3, 5, x + 3, 15, shade(mkdata::Sand, 8));
    }
    mkdata::outline(art, mkdata::ink());
    return art;
}

Canvas signpost(bool right) {
    Canvas tile(kTile, kTile);
    tile.fill_rect(7, 7, 2, 9, shade(mkdata::Brown, 6));
    mkdata::fill_polygon(tile, {{1, 1}, {10, 1}, {14, 4}, {10, 8}, {1, 8}}, shade(mkdata::Brown, 10));
    tile.line(1, 1, 10, 1, shade(mkdata::Brown, 12));
    tile.line(3, 4, 9, 4, shade(mkdata::Brown, 5));
    tile.line(8, 3, 9, 4, shade(mkdata::Brown, 5));
    tile.line(8, 5, 9, 4, shade(mkdata::Brown, 5));
    mkdata::outline(tile, mkdata::ink());
    return right ? tile : tile.mirrored();
}

Canvas water(bool top) {
    Canvas tile(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) tile.set(x, y, blend(x, y, mkdata::Teal, 7, 5, 0, 15));
    for (Point streak : {Point{2, 6}, Point{9, 10}, Point{5, 13}})
        tile.line(streak.x, streak.y, streak.x + 3, streak.y, shade(mkdata::Teal, 9));
    if (top)
        for (int x = 0; x < kTile; ++x) {
            // One full sine over the tile, so the surface joins its neighbour; crest runs from 0
            // at x 12 to 3 at x 4, and the rows above it are cleared.
            const int crest = int(std::lround(1.5 + 1.5 * std::sin(2 * std::numbers::pi * x / kTile)));
            for (int y = 0; y < crest; ++y) tile.set(x, y, 0);
            tile.set(x, crest, shade(mkdata::Teal, 14));
            tile.set(x, crest + 1, shade(mkdata::Teal, 11));
        }
    return tile;
}

Canvas vine(int piece) {
    Canvas tile(kTile, kTile);
    const int bottom = piece == 2 ? 10 : 15;
    // The stem makes one full sine in 16 rows, between columns 6 and 8, so that stacked pieces
    // connect.
    for (int y = 0; y <= bottom; ++y)
        tile.set(7 + int(std::lround(std::sin(y * 2 * std::numbers::pi / kTile))), y, shade(mkdata::Forest, 8));
    // The last piece stops its stem at row 10, so the leaf at row 13 is left out there.
    const int leaves[][2] = {{4, 4}, {10, 9}, {5, 13}};
    for (const auto& leaf : leaves)
        if (leaf[1] <= bottom + 1) {
            mkdata::fill_oval(tile, leaf[0], leaf[1], 2, 1, shade(mkdata::Green, 9));
            tile.set(leaf[0] - 1, leaf[1] - 1, shade(mkdata::Green, 12));
        }
    if (piece == 0) tile.fill_rect(5, 0, 5, 2, shade(mkdata::Forest, 6));
    if (piece == 2) mkdata::fill_oval(tile, 8, 11, 2, 2, shade(mkdata::Green, 10));
    mkdata::outline(tile, mkdata::ink());
    return tile;
}

Canvas tree() {
    Canvas art(3 * kTile, 5 * kTile);
    const Byte bark = shade(mkdata::Brown, 6);
    // Ends in row 78, which keeps row 79 for the outline; the leaves painted later cover its top.
    mkdata::fill_polygon(art, {{19, 40}, {28, 40}, {29, 74}, {33, 79}, {14, 79}, {18, 74}}, bark);
    art.line(20, 44, 20, 76, shade(mkdata::Brown, 9));
    art.line(26, 46, 26, 72, shade(mkdata::Brown, 4));
    art.line(23, 52, 24, 58, shade(mkdata::Brown, 4));
    art.line(22, 62, 22, 66, shade(mkdata::Brown, 4));
    for (Point lump : {Point{24, 16}, Point{12, 26}, Point{36, 27}, Point{24, 32}, Point{16, 14}, Point{33, 15}})
        foliage(art, lump.x, lump.y, 11, 10);
    for (Point apple : {Point{14, 27}, Point{30, 20}, Point{22, 35}, Point{37, 30}}) {
        art.set(apple.x, apple.y, shade(mkdata::Red, 10));
        art.set(apple.x + 1, apple.y, shade(mkdata::Red, 8));
    }
    mkdata::outline(art, mkdata::ink());
    return art;
}

Canvas fir() {
    Canvas art(2 * kTile, 4 * kTile);
    art.fill_rect(14, 52, 4, 12, shade(mkdata::Brown, 5));
    for (int tier = 0; tier < 4; ++tier) {
        // Tops come every 12 rows with tiers 18 high, so each overlaps the one above by 6 rows.
        // The half width grows from 6 to 15, which fits the 32 columns.
        const int top = 2 + tier * 12, half = 6 + tier * 3;
        mkdata::fill_polygon(art, {{16, top}, {16 + half, top + 18}, {16 - half, top + 18}}, shade(mkdata::Forest, 7));
        mkdata::fill_polygon(art, {{16, top + 1}, {16, top + 17}, {16 - half + 2, top + 17}}, shade(mkdata::Forest, 9));
    }
    mkdata::outline(art, mkdata::ink());
    return art;
}

bool make_deko(const std::string& dir) {
    Canvas picture(320, 200);
    place(picture, deko::GrassTuft, tuft(false));
    place(picture, deko::GrassTuftTall, tuft(true));
    place(picture, deko::FlowerRed, flower(mkdata::Red));
    place(picture, deko::FlowerYellow, flower(mkdata::Gold));
    place(picture, deko::FlowerBlue, flower(mkdata::Blue));
    place(picture, deko::Mushroom, mushroom());
    place(picture, deko::Rock, rock());
    place(picture, deko::Reeds, reeds());
    place(picture, deko::BushLeft, bush());  // left, middle, right, then the small one
    place(picture, deko::FenceLeft, fence());
    place(picture, deko::SignpostRight, signpost(true));
    place(picture, deko::SignpostLeft, signpost(false));
    place(picture, deko::WaterTop, water(true));
    place(picture, deko::Water, water(false));
    place(picture, deko::VineTop, vine(0));
    place(picture, deko::Vine, vine(1));
    place(picture, deko::VineEnd, vine(2));
    // The tree takes 3 x 5 tiles, down to TreeTopLeft + 82, and the fir 2 x 4, down to FirTopLeft
    // + 61; no other art may use tiles in these blocks.
    place(picture, deko::TreeTopLeft, tree());
    place(picture, deko::FirTopLeft, fir());
    return mkdata::write_pic(dir, deko::Picture, picture);
}

MKDATA_ARTWORK(10, "den Kachelsatz deko", make_deko);

}  // namespace
}  // namespace tiles
