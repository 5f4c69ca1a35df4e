// "demo.lvl": a tour of the game, written with the level writer. From left to
// right: a meadow with steps, a ditch, a shark on a brick block, the five
// platform paths with their switches, a falling trap, a high ledge with a
// walker, the circle over a pit, swaying signs and a finish podium.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "level/level_file.h"
#include "platform/platform.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sprites.h"
#include "tools/mkdata/tiles.h"

namespace {

using namespace tiles;

constexpr Word Width = 160;
constexpr Word Height = 24;
constexpr int Floor = 20;   // the ground's top row
constexpr int Bottom = 23;  // pits are 3 rows deep: every fall can be climbed out of

// Level pixels of a column's centre and of a row's top edge.
constexpr Integer X(int column) { return Integer(column * 16 + 8); }
constexpr Integer Y(int row) { return Integer(row * 16); }

enum class Mat : Byte { None, Earth, Brick };

// The level drawn in cells before it becomes records.
class Plan {
public:
    Plan() : mat_(Cells()), solid_(Cells()), back_(Cells()), front_(Cells()) {}

    // Earth from row top down to the bottom, columns c0..c1.
    void earth(int c0, int c1, int top) { area(c0, c1, top, Height - 1, Mat::Earth); }
    void brick(int c0, int c1, int r0, int r1) { area(c0, c1, r0, r1, Mat::Brick); }
    void clear(int c0, int c1, int r0, int r1) { area(c0, c1, r0, r1, Mat::None); }
    void block(int c, int r, Byte tile) { solid_[Index(c, r)] = tile; }
    void back(int c, int r, Byte tile) { back_[Index(c, r)] = tile; }
    void front(int c, int r, Byte tile) { front_[Index(c, r)] = tile; }

    // A tree or fir of the decoration set standing on row ground.
    void tree(int c, int ground, Byte top_left, int columns, int rows) {
        for (int dx = 0; dx < columns; ++dx)
            for (int dy = 0; dy < rows; ++dy) back(c + dx, ground - rows + dy, Byte(top_left + dx + 20 * dy));
    }
    void bush(int c, int ground) {
        back(c, ground - 1, deko::BushLeft);
        back(c + 1, ground - 1, deko::BushMiddle);
        back(c + 2, ground - 1, deko::BushRight);
    }
    void fence(int c0, int c1, int ground) {
        for (int c = c0; c <= c1; ++c)
            front(c, ground - 1, c == c0 ? deko::FenceLeft : c == c1 ? deko::FenceRight : deko::Fence);
    }
    // Water over the floor of a pit, in front of the hero's feet.
    void pool(int c0, int c1) {
        for (int c = c0; c <= c1; ++c) front(c, Bottom - 1, deko::WaterTop);
    }

    // The tile of every cell of the sprite layer.
    Byte ground_tile(int c, int r) const {
        if (solid_[Index(c, r)]) return solid_[Index(c, r)];
        const Mat m = mat_[Index(c, r)];
        if (m == Mat::None) return ground::Empty;
        const bool top = Open(c, r - 1, true), left = Open(c - 1, r, false);
        const bool right = Open(c + 1, r, false), bottom = Open(c, r + 1, false);
        const Byte base = m == Mat::Earth ? ground::EarthBase : ground::BrickBase;
        const Byte tile = ground::Block(base, top, left, right, bottom);
        if (m == Mat::Earth && Variant(c, r)) {
            if (tile == ground::Earth) return ground::EarthWithStones;
            if (tile == ground::GrassTop) return ground::GrassTopFlowers;
        }
        return tile;
    }
    Byte back_tile(int c, int r) const { return back_[Index(c, r)]; }
    Byte front_tile(int c, int r) const { return front_[Index(c, r)]; }

private:
    static size_t Cells() { return size_t(Width) * Height; }
    static size_t Index(int c, int r) { return size_t(r) * Width + size_t(c); }
    static bool Inside(int c, int r) { return c >= 0 && r >= 0 && c < Width && r < Height; }
    static bool Variant(int c, int r) { return (c * 7 + r * 13) % 5 == 0; }

    void area(int c0, int c1, int r0, int r1, Mat m) {
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                if (Inside(c, r)) mat_[Index(c, r)] = m;
    }
    // A side is open where nothing solid follows; beyond the level only the top is.
    bool Open(int c, int r, bool beyond) const {
        if (!Inside(c, r)) return beyond;
        return mat_[Index(c, r)] == Mat::None && solid_[Index(c, r)] == 0;
    }

    std::vector<Mat> mat_;
    std::vector<Byte> solid_, back_, front_;
};

// ---------------------------------------------------------------- records

std::string ReadTiles(const std::string& dir, const std::string& picture, std::vector<Byte>& tiles) {
    std::ifstream in(dir + "/" + picture, std::ios::binary);
    const std::vector<Byte> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() != PicFileHeaderSize + 64000) return picture + " fehlt oder ist kein Bild";
    mkdata::Canvas canvas(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) canvas.set(x, y, bytes[PicFileHeaderSize + size_t(y) * 320 + size_t(x)]);
    tiles = mkdata::cut_tiles(canvas);
    return "";
}

void AddTileSet(const std::string& name, const std::vector<Byte>& tiles) {
    PPGrafik P = NewRecord<TPGrafik>();
    void* block = nullptr;
    GetMem(block, PatternBytes);
    P->Grafik = static_cast<Byte*>(block);
    std::copy(tiles.begin(), tiles.end(), P->Grafik);
    P->Name = name;
    Pattern_List_Insert(P);
}

template <class TileOf>
void AddLayer(const std::string& name, const std::string& set, Word flags, Integer granX, Integer granY,
              TileOf tile_of) {
    PEbene E = NewRecord<TEbene>();
    void* cells = nullptr;
    GetMem(cells, Word(CellMapBytes()));
    std::fill_n(static_cast<Byte*>(cells), CellMapBytes(), 0);
    E->Daten = static_cast<Byte*>(cells);
    E->EbenenName = name;
    E->PatternName = set;
    E->Flags = flags;
    E->Prioritaet = 1;
    E->GranX = granX;
    E->GranY = granY;
    for (int r = 0; r < Height; ++r)
        for (int c = 0; c < Width; ++c) SetCellTile(*E, c, r, tile_of(c, r));
    Ebenen_List_Insert(E);
}

void Sign(Word art, Integer x, Integer y, Word motion = 0) {
    static const char* const names[] = {"", sprites::InfoSign, sprites::StartSign, sprites::BonusSign,
                                        sprites::KombiSign};
    PSign S = NewRecord<TSign>();
    S->Art = art;
    S->pX = x;
    S->pY = y;
    S->Flags = motion;
    S->EditName = names[art];
    Sign_List_Insert(S);
}

// A coin whose centre floats 20 pixels above the ground at y.
void Coin(Integer x, Integer ground_y, Word motion = 0) { Sign(C_Bonus_Sign, x, Integer(ground_y - 20), motion); }

void CoinRow(int c0, int c1, Integer ground_y) {
    for (int c = c0; c <= c1; ++c) Coin(X(c), ground_y);
}

// A sign plate floating above the hero's head over the ground at ground_row.
void Board(Word art, int column, int ground_row, Word motion = 0) {
    Sign(art, X(column), Integer(Y(ground_row) - 60), motion);
}

// A platform resting at the centre of its path, its switch standing at (switch_column, ground_row).
void Platform(Word art, Integer minX, Integer maxX, Integer minY, Integer maxY, int switch_column, int ground_row,
              Integer restX, Integer restY) {
    PPlat P = NewRecord<TPlat>();
    P->Art = art;
    P->Flags = C_An_Aus;
    P->minX = minX;
    P->maxX = maxX;
    P->minY = minY;
    P->maxY = maxY;
    P->pX = restX;
    P->pY = restY;
    P->SchalterX = X(switch_column);
    P->SchalterY = Integer(Y(ground_row) - sprites::SchalterSize / 2);
    P->SchalterName = sprites::Schalter;
    P->EditName = sprites::Plat;
    Plat_List_Insert(P);
}

void Creature(Word art, Integer x, Integer y, Integer facing = 1) {
    static const char* const names[] = {"", sprites::Gag, sprites::Hai, sprites::Wesen4711, sprites::Succer};
    PWesen W = NewRecord<TWesen>();
    W->Art = art;
    W->pX = x;
    W->pY = y;
    W->R = facing;
    W->Leben = 1;
    W->Counter = 1;
    W->EditName = names[art];
    Wesen_List_Insert(W);
}

void Hero(Integer x, Integer y) {
    Held = NewRecord<THeld>();
    Held->Leben = 3;
    Held->Energie = 100;
    Held->R = 2;
    Held->pX = x;
    Held->pY = y;
    Held->Counter = 1;
    Held->EditName = sprites::Held;
}

// Where the hero stands on a platform whose centre is at y.
constexpr Integer OnPlatform(Integer top) { return Integer(top + sprites::PlatHeight / 2); }

// ---------------------------------------------------------------- the tour

void Landscape(Plan& p) {
    p.brick(0, 1, 0, Height - 1);  // the walls at both ends
    p.brick(Width - 2, Width - 1, 0, Height - 1);

    // Meadow with steps up to a hill.
    p.earth(2, 21, Floor);
    p.block(14, Floor - 1, ground::StoneBlock);
    p.block(15, Floor - 1, ground::StoneBlockMossy);
    p.block(15, Floor - 2, ground::StoneBlock);
    p.earth(16, 21, Floor - 3);
    // Ditch with a pool.
    p.earth(22, 27, Bottom);
    p.pool(22, 27);
    // A brick block for the shark.
    p.earth(28, 39, Floor);
    p.brick(30, 35, Floor - 3, Floor - 1);
    // The pit under the left-right platform.
    p.earth(40, 49, Bottom);
    p.pool(40, 49);
    // Ground before the lift and its shaft, the tower, the pit under the diagonal.
    p.earth(50, 55, Floor);
    p.clear(53, 55, Floor, Floor);
    p.brick(56, 63, 12, Floor - 1);
    p.earth(56, 63, Floor);
    p.earth(64, 77, Bottom);
    p.pool(64, 77);
    // Ground with a hanging brick roof and the trap under it.
    p.earth(78, 97, Floor);
    p.brick(83, 88, 15, 16);
    // The pit under the rising diagonal, the high ledge.
    p.earth(98, 107, Bottom);
    p.pool(98, 107);
    p.brick(108, 117, 12, Floor - 1);
    p.earth(108, 119, Floor);
    // The pit under the circle, then the finish.
    p.earth(120, 131, Bottom);
    p.pool(120, 131);
    p.earth(132, Width - 3, Floor);
    for (int step = 0; step < 4; ++step)
        for (int r = Floor - 1 - step; r < Floor; ++r) p.block(148 + step, r, ground::StoneBlock);
    p.brick(152, Width - 3, Floor - 4, Floor - 1);
}

void Scenery(Plan& p) {
    p.tree(3, Floor, deko::TreeTopLeft, deko::TreeColumns, deko::TreeRows);
    p.bush(9, Floor);
    p.tree(18, Floor - 3, deko::FirTopLeft, deko::FirColumns, deko::FirRows);
    p.tree(28, Floor, deko::FirTopLeft, deko::FirColumns, deko::FirRows);
    p.tree(79, Floor, deko::TreeTopLeft, deko::TreeColumns, deko::TreeRows);
    p.bush(91, Floor);
    p.tree(111, 12, deko::FirTopLeft, deko::FirColumns, deko::FirRows);
    p.tree(134, Floor, deko::TreeTopLeft, deko::TreeColumns, deko::TreeRows);
    p.tree(143, Floor, deko::FirTopLeft, deko::FirColumns, deko::FirRows);

    const Byte tufts[] = {deko::GrassTuft, deko::FlowerRed,  deko::GrassTuftTall, deko::FlowerYellow,
                          deko::Mushroom,  deko::FlowerBlue, deko::Rock};
    const int spots[][2] = {{7, Floor},   {12, Floor},  {19, Floor - 3}, {29, Floor}, {39, Floor},
                            {50, Floor},  {81, Floor},  {94, Floor},     {97, Floor}, {113, 12},
                            {119, Floor}, {136, Floor}, {146, Floor}};
    size_t n = 0;
    for (const auto& spot : spots) p.front(spot[0], spot[1] - 1, tufts[n++ % std::size(tufts)]);
    p.fence(137, 141, Floor);
    p.front(2, Floor - 1, deko::SignpostRight);
    p.front(46, Bottom - 2, deko::Reeds);
    for (int r = 17; r < 20; ++r) p.back(86, r, r == 19 ? deko::VineEnd : deko::Vine);
}

void Money() {
    CoinRow(8, 12, Y(Floor));
    Coin(X(14), Y(Floor - 1));
    Coin(X(15), Y(Floor - 2));
    CoinRow(17, 20, Y(Floor - 3));
    // An arc over the ditch: taken in a jump.
    const Integer arc[] = {12, 30, 40, 40, 30, 12};
    for (int i = 0; i < 6; ++i) Coin(X(22 + i), Integer(Y(Floor) - arc[i]));
    CoinRow(31, 34, Y(Floor - 3));
    CoinRow(41, 48, Y(Floor) - 24);  // above the moving platform's way
    CoinRow(57, 62, Y(12));          // on the tower
    for (int i = 0; i < 5; ++i) {    // along the way down from the tower
        const int x = X(66) + 36 * i;
        Coin(Integer(x), Integer(Y(12) + (x - 1048) * 128 / 176));
    }
    CoinRow(84, 87, Y(15));    // on the roof
    CoinRow(109, 116, Y(12));  // on the high ledge
    // Along the circle's way: the hero's feet run round (2016, 272).
    for (int i = 0; i < 8; ++i) {
        const double t = i * 6.28 / 8;
        Coin(Integer(std::lround(2016 + 64 * std::sin(t))), Integer(std::lround(272 + 48 * std::cos(t))),
             i % 2 ? CKreis : 0);
    }
    for (int c = 150; c <= 156; c += 2) Coin(X(c), Y(Floor - 4), CHoRu);
}

void Signs() {
    Board(C_Start_Sign, 6, Floor);
    Board(C_Info_Sign, 26, Bottom, CReLi);
    Board(C_Kombi_Sign, 90, Floor, CHoRu);
    Board(C_Info_Sign, 110, 12, CKreis);
    Board(C_Kombi_Sign, 136, Floor, CReLi);
    Board(C_Info_Sign, 144, Floor, CHoRu);
    Board(C_Start_Sign, 155, Floor - 4, CKreis);
}

// Where a path ends one row below a floor, the hero boards by walking off the
// edge and leaves with a small jump.
void Platforms() {
    const Integer ground = OnPlatform(Y(Floor)), below = OnPlatform(Y(Floor + 1));
    const Integer tower = OnPlatform(Y(12)), below_tower = OnPlatform(Y(13));
    // Left-right across the first pit, level with the ground.
    Platform(C_LR, 664, 776, ground, ground, 38, Floor, 664, ground);
    // The lift from the floor of its shaft up to the tower's top.
    Platform(C_HR, 872, 872, tower, below, 52, Floor, 872, Integer((tower + below) / 2));
    // Down from the tower, upper left to lower right.
    Platform(C_LoRu, 1048, 1224, below_tower, below, 62, 12, 1136, Integer((below_tower + below) / 2));
    // Up to the high ledge, lower left to upper right.
    Platform(C_RoLu, 1592, 1704, tower, below, 96, Floor, 1648, Integer((tower + below) / 2));
    // A circle over the last pit, resting at its bottom point, level with the ground.
    Platform(C_Kreis, 1952, 2080, 230, ground, 118, Floor, 2016, ground);
}

void Creatures() {
    Creature(G_Hai, X(32), Y(Floor - 3), 2);
    Creature(G_CashSuccer, X(60), Y(12));
    Creature(G_NiveauGag, X(86) - 8, Y(17) + 24);
    Creature(G_4711, X(113), Y(12), 1);
    Creature(G_Hai, X(139), Y(Floor), 1);
    Creature(G_CashSuccer, X(154), Y(Floor - 4));
}

bool Write(const std::string& dir, const Plan& plan) {
    const char* sets[][2] = {{ground::Picture, ground::Set}, {sky::Picture, sky::Set}, {deko::Picture, deko::Set}};
    for (const auto& set : sets) {
        std::vector<Byte> tiles;
        const std::string missing = ReadTiles(dir, set[0], tiles);
        if (!missing.empty()) {
            std::fprintf(stderr, "demo.lvl: %s\n", missing.c_str());
            return false;
        }
        AddTileSet(set[1], tiles);
    }
    AddLayer("Himmel", sky::Set, CDraw | CBack, 2, 4,
             [](int c, int r) { return sky::At(c, std::min(r, sky::Rows - 1)); });
    AddLayer("Hinten", deko::Set, CDraw, 1, 1, [&](int c, int r) { return plan.back_tile(c, r); });
    AddLayer("Boden", ground::Set, CDraw | CSolid | CSprites, 1, 1,
             [&](int c, int r) { return plan.ground_tile(c, r); });
    AddLayer("Vorne", deko::Set, CDraw, 1, 1, [&](int c, int r) { return plan.front_tile(c, r); });
    Signs();
    Money();
    Platforms();
    Creatures();
    Hero(X(4), Y(Floor));
    const LevelWriteResult written = Write_Level(dir + "/demo.lvl");
    if (!written.ok) std::fprintf(stderr, "demo.lvl: %s\n", written.message.c_str());
    return written.ok;
}

bool MakeDemoLevel(const std::string& dir) {
    Start_Level(
        TLevel{"demo.lvl", "Das Tak-Team", "15.06.1995", "Einmal alles: Plattformen, Geld und Wesen", Width, Height});
    Plan plan;
    Landscape(plan);
    Scenery(plan);
    const bool ok = Write(dir, plan);
    Kill_Level();
    return ok;
}

}  // namespace

MKDATA_ARTWORK(80, "den Demolevel demo.lvl", MakeDemoLevel);
