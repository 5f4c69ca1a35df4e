// The tile sets of the default data set and the tile numbers level builders use.
//
// Each set is drawn as a 320 x 200 picture and cut by tilecut into a .dat of
// 240 tiles: tile n is the 16 x 16 square at ((n mod 20) * 16, (n div 20) * 16).
// Tile 0 is empty (all colour 0) in "ground" and "deko".
#pragma once
#include "platform/types.h"

namespace tiles {

// ------------------------------------------------------------------ ground
// Ground and walls for the sprite layer. Earth and brick are 4 x 4 blocks of
// tiles chosen by which sides are open (see EarthTile() and BrickTile()). Every tile
// of these blocks, the stone blocks and the crate is opaque; the outer corner
// pixels of open edges, the planks' lower part and nothing else use colour 0,
// so planks want a sprite layer without CSolid.
namespace ground {
constexpr const char* Picture = "ground.pic";
constexpr const char* Set = "ground.dat";

constexpr Byte Empty = 0;
constexpr Byte EarthBase = 20;  // grass on an open top: tiles 20..23, 40..43, 60..63, 80..83
constexpr Byte BrickBase = 25;  // stone coping on an open top: tiles 25..28, 45..48, 65..68, 85..88
constexpr Byte GrassTopLeft = 20, GrassTop = 21, GrassTopRight = 22, GrassPillarTop = 23;
constexpr Byte EarthLeft = 40, Earth = 41, EarthRight = 42, EarthPillar = 43;
constexpr Byte EarthBottomLeft = 60, EarthBottom = 61, EarthBottomRight = 62, EarthPillarBottom = 63;
constexpr Byte GrassLedgeLeft = 80, GrassLedge = 81, GrassLedgeRight = 82, GrassBlock = 83;
// Where a lower grass floor meets a wall: the grass runs on under the wall.
constexpr Byte GrassIntoWallLeft = 24;   // floor on the left, wall above this cell
constexpr Byte GrassIntoWallRight = 44;  // floor on the right
constexpr Byte EarthWithStones = 64;     // a variant of Earth
constexpr Byte GrassTopFlowers = 84;     // a variant of GrassTop

constexpr Byte BrickTopLeft = 25, BrickTop = 26, BrickTopRight = 27, BrickPillarTop = 28;
constexpr Byte BrickLeft = 45, Brick = 46, BrickRight = 47, BrickPillar = 48;
constexpr Byte BrickBottomLeft = 65, BrickBottom = 66, BrickBottomRight = 67, BrickPillarBottom = 68;
constexpr Byte BrickLedgeLeft = 85, BrickLedge = 86, BrickLedgeRight = 87, BrickBlock = 88;

// One-tile pieces: steps, single ledges, crates.
constexpr Byte StoneBlock = 30, StoneBlockCracked = 31, StoneBlockMossy = 32, Crate = 33;
// A plank ledge, solid on its upper 6 rows only (rows below are colour 0).
constexpr Byte PlankLeft = 50, Plank = 51, PlankRight = 52, PlankSingle = 53;
// Dark back walls for a layer behind the sprite layer (not solid there).
constexpr Byte BackEarth = 70, BackBrick = 71, BackStone = 72;

// The tile of an earth (or brick) cell by its open sides.
constexpr Byte Block(Byte base, bool open_top, bool open_left, bool open_right, bool open_bottom) {
    const int column = open_left ? (open_right ? 3 : 0) : (open_right ? 2 : 1);
    const int row = open_top ? (open_bottom ? 3 : 0) : (open_bottom ? 2 : 1);
    return Byte(base + column + 20 * row);
}
constexpr Byte EarthTile(bool open_top, bool open_left, bool open_right, bool open_bottom) {
    return Block(EarthBase, open_top, open_left, open_right, open_bottom);
}
constexpr Byte BrickTile(bool open_top, bool open_left, bool open_right, bool open_bottom) {
    return Block(BrickBase, open_top, open_left, open_right, open_bottom);
}
}  // namespace ground

// ------------------------------------------------------------------ sky
// A parallax background for a CBack layer: a 20 x 12-tile scene (sky, clouds,
// mountains, hills) that repeats seamlessly to the left and right.
namespace sky {
constexpr const char* Picture = "sky.pic";
constexpr const char* Set = "sky.dat";
constexpr int Columns = 20, Rows = 12;
constexpr Byte At(int column, int row) { return Byte(column % Columns + Columns * (row % Rows)); }
}  // namespace sky

// ------------------------------------------------------------------ deko
// Decoration drawn with colour 0 transparent, over the entities (or, in a
// layer before the sprite layer, behind them). Pieces that stand on the
// ground touch the bottom row of their tile.
namespace deko {
constexpr const char* Picture = "deko.pic";
constexpr const char* Set = "deko.dat";

constexpr Byte Empty = 0;
constexpr Byte GrassTuft = 1, GrassTuftTall = 2, FlowerRed = 3, FlowerYellow = 4, FlowerBlue = 5, Mushroom = 6,
               Rock = 7, Reeds = 8;
constexpr Byte BushLeft = 20, BushMiddle = 21, BushRight = 22, BushSmall = 23;
constexpr Byte FenceLeft = 40, Fence = 41, FenceRight = 42;
constexpr Byte SignpostRight = 44, SignpostLeft = 45;
constexpr Byte WaterTop = 60, Water = 61;               // water is opaque: a pool over a pit
constexpr Byte VineTop = 63, Vine = 83, VineEnd = 103;  // hanging down from a ceiling
// A tree of 3 x 5 tiles: tile TreeTopLeft + dx + 20 * dy for dx 0..2, dy 0..4;
// its trunk stands on the cell below the last row.
constexpr Byte TreeTopLeft = 100;
constexpr int TreeColumns = 3, TreeRows = 5;
// A fir of 2 x 4 tiles, placed the same way.
constexpr Byte FirTopLeft = 104;
constexpr int FirColumns = 2, FirRows = 4;
}  // namespace deko

}  // namespace tiles
