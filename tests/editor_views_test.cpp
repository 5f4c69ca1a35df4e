// The editor's views: layer tiles by their flags against a cell-by-cell
// composition, the entities and their places, platforms on their paths, the
// one-pixel frame, and the tile picker.
#include <algorithm>
#include <random>
#include <vector>

#include "tests/editor_support.h"

namespace {

using namespace Tak_Edit;

constexpr Byte FrameColour = 255;  // no tile byte of the test tile sets
constexpr Byte Old = 252;          // what the screen held before
constexpr int Width = platform::kScreenWidth;
constexpr size_t ScreenBytes = size_t(platform::kScreenWidth) * platform::kScreenHeight;

class EditorViews : public test::Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        HeFa = FrameColour;
    }

    static TCel MakeCel(Word w, Word h, Byte colour) {
        TCel cel = nullptr;
        EXPECT_TRUE(AGS_New_Cel(cel, w, h));
        std::memset(VMM_Pointer(cel->Image), colour, size_t(w) * h);
        return cel;
    }

    static PSign AddSign(Integer pX, Integer pY, TCel pic) {
        PSign S = NewRecord<TSign>();
        S->pX = pX;
        S->pY = pY;
        S->EditPic = pic;
        Sign_List_Insert(S);
        return S;
    }

    static PPlat AddPlat(Word Art, Word Counter, Integer minX, Integer maxX, Integer y) {
        PPlat P = NewRecord<TPlat>();
        P->Art = Art;
        P->Counter = Counter;
        P->minX = minX;
        P->maxX = maxX;
        P->minY = P->maxY = y;
        Plat_List_Insert(P);
        return P;
    }

    static Byte* Scratch() { return VMM_Pointer(PSchmier); }
    // The visible and the scratch screen.
    static void Fill(Byte colour) {
        std::memset(PSchirm, colour, ScreenBytes);
        std::memset(Scratch(), colour, ScreenBytes);
    }
    static int At(int x, int y) { return ScreenAt(x, y); }
};

// ---------------------------------------------------------------- layer tiles

// A view's cells for the reference: Columns x Rows from the scroll position
// (in cells when Unit is 16, in pixels when 1), the first cell's corner at
// (Left, Top), entities placed against level pixel (ox, oy).
struct Grid {
    int columns, rows;
    Longint left, top;
    Longint scrollX, scrollY, unit;
    Longint ox, oy;
};

void DrawCells(const TEbene& E, const Grid& g) {
    const Longint sx = g.unit * (g.scrollX / std::max<Integer>(E.GranX, 1));
    const Longint sy = g.unit * (g.scrollY / std::max<Integer>(E.GranY, 1));
    for (int I = 0; I < g.columns; ++I)
        for (int J = 0; J < g.rows; ++J) {
            const Longint c = sx / 16 + I, r = sy / 16 + J;
            if (c < 0 || r < 0 || c >= Level->dX || r >= Level->dY) continue;
            Byte t = E.Daten[2 * (r * Level->dX + c)];
            if (t >= 240) t = 0;
            const Word x = Word(g.left + 16 * I - sx % 16), y = Word(g.top + 16 * J - sy % 16);
            const Byte* tile = E.Pattern->Grafik + 256 * t;
            if (E.Flags & CSolid) {
                if (t != 0 || (E.Flags & CBack)) VSchreibeBS16(x, y, tile);
            } else if (t != 0) {
                VSchreibeSp(x, y, tile, 16, 16);
            }
        }
}

// The layers cell by cell with the single-tile blitters, in list order, the
// signs after each sprite layer, into `screen`.
void ComposeCellByCell(std::vector<Byte>& screen, const Grid& g) {
    V_Base_Screen = screen.data();
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
        if ((E->Flags & CDraw) && E->Pattern) DrawCells(*E, g);
        if (E->Flags & CSprites)
            for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next)
                AGS_Write_Cel(S->pX - g.ox - S->EditPic->dX / 2, S->pY - g.oy - S->EditPic->dY / 2, S->EditPic);
    }
    V_Base_Screen = PSchirm;
}

// What one layer draws, by its flags: tile 5 with a transparent pixel at its
// corner in cell 0, an empty cell 1, tile 250 (beyond the set) in cell 2 or,
// in a level two cells wide, a cell beyond the map.
TEST_F(EditorViews, LayerFlagsDecideHowCellsAreDrawn) {
    const Byte t5 = TileByte(5 * 256 + 17, 0), t0 = TileByte(17, 0);  // pixel (1, 1) of tiles 5 and 0
    struct Case {
        Word flags;
        Word dX;
        int transparent, tile, empty, third;
    } cases[] = {
        {CDraw, 3, Old, t5, Old, Old},
        {CDraw | CBack, 3, Old, t5, Old, Old},
        {CDraw | CSolid, 3, 0, t5, Old, Old},
        {CDraw | CSolid | CBack, 3, 0, t5, t0, t0},
        {CDraw | CSolid | CBack, 2, 0, t5, t0, Old},
        {CDraw | CSolid | CBack | CSprites, 3, 0, t5, t0, t0},
        {CSolid | CBack | CSprites, 3, Old, Old, Old, Old},
    };
    for (const Case& c : cases) {
        MakeLevel(c.dX, 1);
        AddTiles()->Grafik[5 * 256] = 0;
        PEbene E = AddLayer(c.flags);
        SetCellTile(*E, 0, 0, 5);
        SetCellTile(*E, 2, 0, 250);
        Fill(Old);
        ReDraw();
        EXPECT_EQ(At(0, 0), c.transparent) << c.flags << " " << c.dX;
        EXPECT_EQ(At(1, 1), c.tile) << c.flags << " " << c.dX;
        EXPECT_EQ(At(17, 1), c.empty) << c.flags << " " << c.dX;
        EXPECT_EQ(At(33, 1), c.third) << c.flags << " " << c.dX;
        EXPECT_EQ(At(1, 17), Old);  // beyond the map's one row
        Kill_Level();
    }
}

// Both views against the cell-by-cell composition for every combination of
// the four flags, on a level larger and one smaller than the views: random
// maps with tiles beyond the set, tiles with transparent pixels, layers under
// and over the one tested (one opaque, which hides tiles), granularities 0 to
// 3, a layer without a tile set, and a sign drawn after each sprite layer.
TEST_F(EditorViews, ViewsComposeWhatTheCellByCellLoopComposes) {
    struct Scroll {
        Word dX, dY;
        Integer xGlobal, yGlobal, screenMX, screenMY;
    };
    const Scroll scrolls[] = {{40, 30, 3, 2, 37, 21}, {10, 8, 0, 0, 5, 3}};
    std::mt19937 rng(7);
    for (Word flags = 0; flags < 16; ++flags)
        for (const Scroll& s : scrolls) {
            MakeLevel(s.dX, s.dY);
            PPGrafik tiles = AddTiles();
            for (size_t i = 0; i < PatternBytes; ++i)
                if (rng() % 4 == 0) tiles->Grafik[i] = 0;
            const std::pair<Word, Integer> layers[] = {
                {CDraw | CSolid | CBack, 1}, {flags, 2}, {CDraw | CSolid, 0}, {flags, 1}, {CDraw, 3},
                {CDraw | CSolid | CBack, 1}};
            PEbene E = nullptr;
            for (const auto& [f, gran] : layers) {
                E = AddLayer(f, gran, Integer(gran + 1));
                const Byte edges[] = {0, 1, 239, 240, 255};
                for (int cell = 0; cell < s.dX * s.dY; ++cell)
                    if (rng() % 3 == 0) E->Daten[2 * cell] = rng() % 2 ? edges[rng() % 5] : Byte(rng() % 240);
            }
            E->Pattern = nullptr;  // draws nothing
            AddSign(Integer(16 * s.xGlobal + 40), Integer(16 * s.yGlobal + 30), MakeCel(12, 10, 9));
            XGlobal = s.xGlobal;
            YGlobal = s.yGlobal;
            ScreenMX = s.screenMX;
            ScreenMY = s.screenMY;

            for (size_t i = 0; i < ScreenBytes; ++i) PSchirm[i] = Byte(rng());
            std::vector<Byte> expected(PSchirm, PSchirm + ScreenBytes);
            ComposeCellByCell(expected, {20, 12, 0, 0, XGlobal, YGlobal, 16, 16 * XGlobal, 16 * YGlobal});
            ReDraw();
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), PSchirm)) << "ReDraw, flags " << flags;
            EXPECT_EQ(V_Base_Screen, PSchirm);

            for (size_t i = 0; i < ScreenBytes; ++i) Scratch()[i] = Byte(rng());
            std::vector<Byte> scratch(Scratch(), Scratch() + ScreenBytes);
            ComposeCellByCell(scratch, {19, 11, 16, 16, ScreenMX, ScreenMY, 1, ScreenMX - 16, ScreenMY - 16});
            for (int y = 0; y < ViewHeight; ++y)
                std::copy_n(&scratch[size_t((16 + y) * Width + 16)], ViewWidth, &expected[size_t(y * Width)]);
            ReDrawMaus();
            EXPECT_TRUE(std::equal(scratch.begin(), scratch.end(), Scratch())) << "ReDrawMaus, flags " << flags;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), PSchirm)) << "ReDrawMaus, flags " << flags;
            EXPECT_EQ(V_Base_Screen, PSchirm);
            Kill_Level();
        }
}

// ---------------------------------------------------------------- entities

// The sign over the cell (2, 2) of a level drawn with the layers given: the
// entities come right after each sprite layer's tiles.
TEST_F(EditorViews, EntitiesAreDrawnAfterEachSpriteLayer) {
    constexpr Byte Sign = 9;
    const Byte tile = TileByte(7 * 256 + 8 * 16 + 8, 0);  // pixel (8, 8) of tile 7
    struct Case {
        std::vector<Word> layers;
        int shown;
    } cases[] = {
        {{CSprites}, Sign},
        {{CSprites, CDraw | CSolid}, tile},            // covered by a later layer
        {{CSprites, CDraw | CSolid, CSprites}, Sign},  // and drawn again after it
        {{CDraw | CSolid | CSprites, CSprites}, Sign},
        {{CDraw | CSolid}, tile},  // no sprite layer: no entities
    };
    for (const Case& c : cases) {
        MakeLevel(20, 12);
        AddTiles();
        for (Word flags : c.layers) SetCellTile(*AddLayer(flags), 2, 2, 7);
        AddSign(40, 40, MakeCel(4, 4, Sign));
        ReDraw();
        EXPECT_EQ(At(40, 40), c.shown) << c.layers.size();
        Kill_Level();
    }
}

// Signs centred on their point, hero and creatures standing on it, in both
// views, placed in 32 bits: a picture far off the screen is not drawn even
// where 16-bit positions would wrap onto it.
TEST_F(EditorViews, EntitiesStandOrAreCentredOnTheirPoints) {
    MakeLevel(20, 12);
    AddLayer(CSprites);
    Held = NewRecord<THeld>();
    Held->pX = 100;
    Held->pY = 50;
    Held->EditPic = MakeCel(16, 32, 44);
    PWesen W = NewRecord<TWesen>();
    W->pX = 200;
    W->pY = 100;
    W->EditPic = MakeCel(8, 8, 45);
    Wesen_List_Insert(W);
    AddSign(250, 150, MakeCel(10, 6, 46));
    for (bool maus : {false, true}) {
        Fill(Old);
        maus ? ReDrawMaus() : ReDraw();
        EXPECT_EQ(At(92, 18), 44) << maus;  // hero: top left
        EXPECT_EQ(At(107, 49), 44) << maus;
        EXPECT_EQ(At(91, 18), Old) << maus;
        EXPECT_EQ(At(92, 17), Old) << maus;
        EXPECT_EQ(At(108, 49), Old) << maus;
        EXPECT_EQ(At(92, 50), Old) << maus;
        EXPECT_EQ(At(196, 92), 45) << maus;  // creature: 196..203 x 92..99
        EXPECT_EQ(At(203, 99), 45) << maus;
        EXPECT_EQ(At(203, 100), Old) << maus;
        EXPECT_EQ(At(245, 147), 46) << maus;  // sign: 245..254 x 147..152
        EXPECT_EQ(At(254, 152), 46) << maus;
        EXPECT_EQ(At(255, 152), Old) << maus;
        EXPECT_EQ(At(254, 153), Old) << maus;
    }
    XGlobal = 4096;  // 16 x 4096 wraps to 0 in 16 bits
    Fill(Old);
    ReDraw();
    EXPECT_EQ(std::count(PSchirm, PSchirm + ScreenBytes, Old), std::ptrdiff_t(ScreenBytes));
}

// A sign less than half its width from the left edge is cut off the pattern
// view but lies in the creature view's margin.
TEST_F(EditorViews, SignNearTheLeftEdgeOnlyInTheCreatureView) {
    MakeLevel(20, 12);
    AddLayer(CSprites);
    PSign S = AddSign(0, 50, MakeCel(16, 16, 46));
    struct Case {
        Integer pX;
        bool inReDraw, inReDrawMaus;
    } cases[] = {{4, false, true}, {8, true, true}};
    for (const Case& c : cases) {
        S->pX = c.pX;
        Fill(Old);
        ReDraw();
        EXPECT_EQ(At(c.pX, 50) == 46, c.inReDraw) << c.pX;
        Fill(Old);
        ReDrawMaus();
        EXPECT_EQ(At(0, 50) == 46, c.inReDrawMaus) << c.pX;
        EXPECT_EQ(At(c.pX + 7, 50) == 46, c.inReDrawMaus) << c.pX;
        EXPECT_EQ(At(c.pX + 8, 50), Old) << c.pX;
    }
}

// ReDraw puts a moving platform where its counter says on its path; the
// creature view draws it where it is. Picture, switch and range frame go with it.
TEST_F(EditorViews, PatternViewPlacesPlatformsOnTheirPaths) {
    struct Case {
        Word Art, Counter;
        Integer placed;
    } cases[] = {{C_LR, 0, 150}, {C_LR, 25, 200}, {0, 25, 123}};
    for (const Case& c : cases) {
        MakeLevel(20, 12);
        AddLayer(CSprites);
        PPlat P = AddPlat(c.Art, c.Counter, 100, 200, 120);
        P->pX = 123;
        P->pY = 80;
        P->SchalterX = 30;
        P->SchalterY = 150;
        P->EditPic = MakeCel(8, 8, 47);
        P->SchalterPic = MakeCel(4, 4, 48);
        Fill(Old);
        ReDrawMaus();
        EXPECT_EQ(P->pX, 123) << c.Art << " " << c.Counter;
        EXPECT_EQ(At(123, 80), 47);

        Fill(Old);
        ReDraw();
        EXPECT_EQ(P->pX, c.placed) << c.Art << " " << c.Counter;
        EXPECT_EQ(P->pY, 80);
        EXPECT_EQ(At(c.placed, 80), 47);
        EXPECT_EQ(At(c.placed - 5, 80), Old);
        EXPECT_EQ(At(30, 150), 48);
        for (int x = 100; x <= 200; ++x) ASSERT_EQ(At(x, 120), FrameColour) << x;  // the range: one row
        EXPECT_EQ(At(99, 120), Old);
        EXPECT_EQ(At(201, 120), Old);
        Kill_Level();
    }
}

// ---------------------------------------------------------------- frame

TEST_F(EditorViews, FrameIsClippedEdgeByEdgeAndTakesCornersInAnyOrder) {
    const auto frame = [&](Integer X, Integer Y, Integer XE, Integer YE) {
        Fill(0);
        Tak_Edit::DrawFrame(X, Y, XE, YE);
        return std::vector<Byte>(PSchirm, PSchirm + ScreenBytes);
    };
    // Top edge from column 300 to 319 and left edge from row 190 to 199.
    const std::vector<Byte> clipped = frame(300, 190, 340, 210);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < Width; ++x) {
            const bool edge = (y == 190 && x >= 300) || (x == 300 && y >= 190);
            ASSERT_EQ(clipped[size_t(y * Width + x)], edge ? FrameColour : 0) << x << "," << y;
        }
    const std::vector<Byte> square = frame(10, 10, 20, 20);
    EXPECT_EQ(std::count(square.begin(), square.end(), FrameColour), 40);
    EXPECT_EQ(frame(20, 20, 10, 10), square);
    EXPECT_EQ(frame(20, 10, 10, 20), square);
    const std::vector<Byte> around = frame(-5, -5, 400, 300);  // every edge off the screen
    EXPECT_EQ(std::count(around.begin(), around.end(), FrameColour), 0);
}

// ---------------------------------------------------------------- tile picker

class TilePicker : public EditorViews {
protected:
    void SetUp() override {
        EditorViews::SetUp();
        MakeLevel(20, 12);
        AddTiles();
        AddLayer();
    }

    // The picker from tile `from` with the keys given.
    static void Pick(Byte from, const std::string& keys) {
        Patter = from;
        Script(keys);
        ChoosePatt();
    }
};

TEST_F(TilePicker, CursorKeysMoveTheTileAndStopAtTheSetsEdges) {
    struct Case {
        Byte from;
        std::string keys;
        Byte to;
    } cases[] = {
        {19, "key Right", 20},  // on to the next row
        {20, "key Left", 19},    {5, "key Down", 25}, {25, "key Up", 5},      {0, "key Left", 0},
        {239, "key Right", 239}, {5, "key Up", 5},    {225, "key Down", 225}, {7, "key A\nkey Right\nkey Right", 9},
    };
    for (const Case& c : cases) {
        Pick(c.from, c.keys + "\nkey Return");
        EXPECT_EQ(Patter, c.to) << int(c.from) << " " << c.keys;
    }
}

TEST_F(TilePicker, ShowsTheTileSetWithAFrameAroundTheTile) {
    std::memset(PSchirm, Old, ScreenBytes);
    Pick(21, "key Return");
    for (int n : {0, 21, 139, 239}) {
        const int x = 16 * (n % 20), y = 16 * (n / 20);
        EXPECT_EQ(At(x + 3, y + 5), TileByte(size_t(n * 256 + 5 * 16 + 3), 0)) << n;
    }
    EXPECT_EQ(At(16, 16), FrameColour);
    EXPECT_EQ(At(31, 31), FrameColour);
    EXPECT_EQ(At(20, 16), FrameColour);
    EXPECT_EQ(At(32, 16), TileByte(22 * 256, 0));
    EXPECT_EQ(At(0, 192), Old);
}

TEST_F(TilePicker, SpaceMarksABlockUntilEnter) {
    struct Case {
        Byte from;
        std::string keys;
        TBereich block;
    } cases[] = {
        {21, "key Down\nkey Left\nkey Left", {1, 1, 0, 2}},
        {19, "key Right", {19, 0, 19, 0}},  // the corner stays in the grid
        {0, "key Left\nkey Up", {0, 0, 0, 0}},
        {239, "key Down\nkey Right", {19, 11, 19, 11}},
        {21, "key Right\nkey Right", {1, 1, 3, 1}},
    };
    for (const Case& c : cases) {
        PBer = {};
        Pick(c.from, "key Space\n" + c.keys + "\nkey Return");
        EXPECT_EQ(Patter, c.from) << c.keys;
        EXPECT_EQ(PBer.XS, c.block.XS) << int(c.from) << " " << c.keys;
        EXPECT_EQ(PBer.YS, c.block.YS) << int(c.from) << " " << c.keys;
        EXPECT_EQ(PBer.XE, c.block.XE) << int(c.from) << " " << c.keys;
        EXPECT_EQ(PBer.YE, c.block.YE) << int(c.from) << " " << c.keys;
    }
    // The last frame spans the block: tiles 21 to 23.
    EXPECT_EQ(At(16, 16), FrameColour);
    EXPECT_EQ(At(40, 16), FrameColour);
    EXPECT_EQ(At(63, 31), FrameColour);
    EXPECT_EQ(At(64, 16), TileByte(24 * 256, 0));
}

// A layer without a tile set: the grid is cleared, the frame drawn, the keys work.
TEST_F(TilePicker, WithoutATileSetShowsAnEmptyGrid) {
    Ebenen_List_Anfang->Next->Pattern = nullptr;
    std::memset(PSchirm, Old, ScreenBytes);
    Pick(0, "key Right\nkey Down\nkey Return");
    EXPECT_EQ(Patter, 21);
    EXPECT_EQ(At(5, 5), 0);
    EXPECT_EQ(At(319, 191), 0);
    EXPECT_EQ(At(16, 16), FrameColour);
    EXPECT_EQ(At(0, 192), Old);
    Select = 2;  // no such layer
    Pick(3, "key Left\nkey Return");
    EXPECT_EQ(Patter, 2);
    EXPECT_EQ(At(20, 5), 0);
}

}  // namespace
