// The editing loop: entry, the pattern mode's cursor, painting, block copy and
// tile paste, its menu; the creature mode's pointer, view, dragging, Tab, the
// entity menu and the range keys. Driven by input scripts on the headless machine.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor_support.h"

namespace {

using namespace Tak_Edit;
using namespace test::editor_keys;

// A tile expected at column c, row r of a layer. Lists of these describe only the cells that
// should have changed.
struct Cell {
    Longint c, r;
    Byte Tile;
};

// The helpers work on the program's globals, such as Level, Held and the entity lists. A test that
// calls Setup in a loop therefore ends each pass with Kill_Level, so that the next case starts
// without the entities of the last.
class EditLoop : public test::Editor {
protected:
    // A level with one tile set and one layer whose cells all hold Tile.
    PEbene Setup(Word dX = 64, Word dY = 32, Byte Tile = 9, Integer GranX = 1) {
        MakeLevel(dX, dY);
        AddTiles();
        PEbene E = AddLayer(CDraw | CSolid | CSprites, GranX);
        Fill(*E, [Tile](Longint, Longint) { return Tile; });
        return E;
    }

    // TileAt is called with the column first, then the row. The bounds come from Level and not
    // from E, so the level has to exist before a layer can be filled.
    template <class F> static void Fill(TEbene& E, F TileAt) {
        for (Longint r = 0; r < Level->dY; ++r)
            for (Longint c = 0; c < Level->dX; ++c) SetCellTile(E, c, r, TileAt(c, r));
    }

    // The script must be in place before Edit_Level, which takes its input from it. Each script
    // ends with LeavePattern or LeaveCreatures, matching the mode it is in by then, so that the
    // loop returns.
    static void Run(const std::string& Lines) {
        Script(Lines);
        Edit_Level();
    }

    // The cells whose tile differs from Expected(c, r), with their tiles.
    template <class F> static std::vector<std::pair<Longint, Longint>> Differing(const TEbene& E, F Expected) {
        // Cells are collected row by row, each as (column, row). A caller that compares the result
        // with a list depends on that order.
        std::vector<std::pair<Longint, Longint>> d;
        for (Longint r = 0; r < Level->dY; ++r)
            for (Longint c = 0; c < Level->dX; ++c)
                if (CellTile(E, c, r) != Expected(c, r)) d.push_back({c, r});
        return d;
    }

    // The map is Before() except for the given cells.
    static void ExpectBeforeExcept(const TEbene& E, const std::vector<Cell>& Changed) {
        // If a cell were listed twice in Changed, the later entry would win, as when a cell is
        // written twice.
        std::map<std::pair<Longint, Longint>, Byte> Want;
        for (const Cell& x : Changed) Want[{x.c, x.r}] = x.Tile;
        const auto d = Differing(E, [&Want](Longint c, Longint r) {
            const auto w = Want.find({c, r});
            return w == Want.end() ? Before(c, r) : w->second;
        });
        // d[0] is safe to name here although d is normally empty: the streamed message is
        // evaluated only when the expectation fails, and then d has at least one element.
        EXPECT_TRUE(d.empty()) << "first differing cell (" << d[0].first << ", " << d[0].second << ")";
    }

    // The tests count on signs being numbered in the order in which they are added, starting at 1.
    static PSign AddSign(Integer pX, Integer pY) {
        PSign S = NewRecord<TSign>();
        S->pX = pX;
        S->pY = pY;
        Sign_List_Insert(S);
        return S;
    }

    static PWesen AddWesen(Integer pX, Integer pY) {
        PWesen W = NewRecord<TWesen>();
        W->pX = pX;
        W->pY = pY;
        Wesen_List_Insert(W);
        return W;
    }

    // The range reaches 10 to each side of the position, so a platform at (200, 100) gets 190 to
    // 210 by 90 to 110. The switch is at (300, 120) wherever the platform is. The drag and range
    // tests have these numbers in their expectations.
    static PPlat AddPlat(Integer pX, Integer pY) {
        PPlat P = NewRecord<TPlat>();
        P->pX = pX;
        P->pY = pY;
        P->minX = Integer(pX - 10);
        P->maxX = Integer(pX + 10);
        P->minY = Integer(pY - 10);
        P->maxY = Integer(pY + 10);
        P->SchalterX = 300;
        P->SchalterY = 120;
        Plat_List_Insert(P);
        return P;
    }

    // The hero is the single global Held and not a list entry, which is why selecting him leaves
    // WesenNr at 0.
    static void AddHero(Integer pX, Integer pY) {
        Held = NewRecord<THeld>();
        Held->pX = pX;
        Held->pY = pY;
    }

    // Wesen_List_Anfang and Wesen_List_Ende are sentinels and are not counted. In an empty list
    // the first one's Next is already the end, which gives 0.
    static int CountWesen() {
        int n = 0;
        for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next) ++n;
        return n;
    }
};

// ---------------------------------------------------------------- entry

TEST_F(EditLoop, NewLevelGetsATileSetThenALayerBeforeAnythingElse) {
    // The level has neither tile set nor layer here, so the loop has to ask for both before it
    // takes editing keys. The script answers the questions in that order.
    MakeLevel();
    WriteTileFile("erde.dat", 3);
    Run("type erde.dat\nkey Return\n"  // "PATTERNDATEINAME?"
        + LastItem                     // "EBENENDATEN:" of the new layer
        + LeavePattern);
    const PPGrafik P = Pattern_List_Anfang->Next;
    ASSERT_NE(P, Pattern_List_Ende);
    EXPECT_EQ(P->Name, "erde.dat");
    EXPECT_EQ(P->Next, Pattern_List_Ende);
    // The file was written with seed 3, so a matching byte shows that the tiles were really loaded
    // and not just that a record with the right name was made.
    EXPECT_EQ(P->Grafik[1000], TileByte(1000, 3));
    const PEbene E = Nth_Ebene(1);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Pattern, P) << "the layer came before the tile set";
    EXPECT_EQ(Nth_Ebene(2), nullptr);
}

TEST_F(EditLoop, EntryStartsAfreshAndEnterPaintsTileZeroAtTheTopLeft) {
    const PEbene E = Setup();
    // Painting may replace only the first byte of a cell. This value shows whether the second one
    // survives.
    E->Daten[1] = 0x55;  // the second byte of cell (0, 0)
    // These are leftovers as from an earlier session. Without the reset on entry, Return would
    // paint tile 7 at cell (5 + 3, 5 + 3) = (8, 8) instead of tile 0 at (0, 0).
    Patter = 7;
    XGlobal = YGlobal = 5;
    XLokal = YLokal = 3;
    PBer = LBer = TBereich{1, 2, 3, 4};
    WesenArt = CSign;
    WesenNr = 3;
    Run("key Return\n" + LeavePattern);
    EXPECT_TRUE(Level_Geaendert);
    EXPECT_EQ(CellTile(*E, 0, 0), 0);
    EXPECT_EQ(E->Daten[1], 0x55);
    EXPECT_EQ(Differing(*E, [](Longint c, Longint r) { return c + r == 0 ? 0 : 9; }).size(), 0u);
    EXPECT_EQ(PBer.XE + PBer.YE + LBer.XE + LBer.YE, 0);
    EXPECT_EQ(WesenArt, 0);
    EXPECT_EQ(WesenNr, 0);
    EXPECT_EQ(Select, 1);
    // The pointer starts in the middle of the 320 by 200 screen. The creature mode tests compute
    // their positions from this point.
    EXPECT_EQ(std::make_pair(MX, MY), std::make_pair(Integer(160), Integer(100)));
    EXPECT_EQ(Dac, MenPic.Color);
    const auto Sum = [](int i) { return Dac[i][0] + Dac[i][1] + Dac[i][2]; };
    // HeFa must be the first entry with the largest sum of red, green and blue: entries before it
    // are strictly darker, later ones may be equally bright.
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(i < HeFa ? Sum(i) < Sum(HeFa) : Sum(i) <= Sum(HeFa)) << i;
}

TEST_F(EditLoop, AllBlackPaletteKeepsTheFrameColour) {
    Setup();
    AGS_Write_Dac(TColor{});
    // With all sums at 0 no entry is brighter than another. A search that settled on entry 0
    // anyway would overwrite the 42.
    HeFa = 42;
    Run(LeavePattern);
    EXPECT_EQ(HeFa, 42);
}

// ---------------------------------------------------------------- pattern mode

struct CursorCase {
    // Size of the level in cells. The view shows 20 by 12 cells, so the 10 by 5 level does not
    // fill it.
    Word dX, dY;
    Integer GranX;
    std::string Keys;
    // The Global pair is the scroll position and the Lokal pair the cursor's cell within the view,
    // 0 to 19 across and 0 to 11 down. With GranX 1 the cell's column is XGlobal + XLokal.
    Integer XGlobal, XLokal, YGlobal, YLokal;
    std::vector<std::pair<Longint, Longint>> Painted;  // none: the cursor is outside the layer
};

TEST_F(EditLoop, CursorMovesInTheViewAndScrollsAtItsEdgesUpToTheLevelsEnd) {
    // The cursor first crosses the view, then the view scrolls. On 64 columns, 100 steps right end
    // at 44 + 19 = 63. Of 25 steps back, 19 bring the cursor to the left edge and the other 6
    // scroll from 44 to 38. In the 10 by 5 level nothing scrolls, and the cursor can stand on view
    // cells beyond the layer.
    const CursorCase Cases[] = {
        {64, 32, 1, Repeat("key Right", 100) + Repeat("key Down", 40), 44, 19, 20, 11, {{63, 31}}},
        {64, 32, 1, Repeat("key Right", 100) + Repeat("key Left", 25), 38, 0, 0, 0, {{38, 0}}},
        {64, 32, 1, Repeat("key Left", 3) + Repeat("key Up", 3), 0, 0, 0, 0, {{0, 0}}},
        {64, 32, 2, Repeat("key Right", 22), 3, 19, 0, 0, {{20, 0}}},  // column 3 div 2 + 19
        {10, 5, 1, Repeat("key Right", 9) + Repeat("key Down", 4), 0, 9, 0, 4, {{9, 4}}},
        {10, 5, 1, Repeat("key Right", 30) + Repeat("key Down", 20), 0, 19, 0, 11, {}},
    };
    for (const CursorCase& t : Cases) {
        SCOPED_TRACE(t.Keys.size());
        const PEbene E = Setup(t.dX, t.dY, 9, t.GranX);
        Run(t.Keys + "key Return\n" + LeavePattern);
        EXPECT_EQ(XGlobal, t.XGlobal);
        EXPECT_EQ(XLokal, t.XLokal);
        EXPECT_EQ(YGlobal, t.YGlobal);
        EXPECT_EQ(YLokal, t.YLokal);
        // Return paints tile 0 over the 9, so the one differing cell is the one under the cursor.
        // With the cursor outside the layer no cell may change.
        EXPECT_EQ(Differing(*E, [](Longint, Longint) { return 9; }), t.Painted);
        Kill_Level();
    }
}

// Serves both the block copy, where Block goes into LBer, and the tile paste, where it goes into
// PBer.
struct CopyCase {
    const char* Name;
    // Start column, start row, end column, end row, with both corners included: {0, 0, 2, 0} is
    // three cells wide and one high.
    TBereich Block;
    // The cell that receives the block's start corner. Cells left out at the block's edge do not
    // shift the others.
    Longint c, r;
    std::vector<Cell> Changed;
};

TEST_F(EditLoop, BlockCopyGoesCellByCellAndStaysInsideTheLayer) {
    // In the overlapping case each cell is read after its left neighbour was written to it, so the
    // 1 of cell (0, 0) runs on through columns 1 to 3. For a source starting at column -1, that
    // column is skipped but keeps its place: column 0 lands on 5 + 1 = 6.
    const CopyCase Cases[] = {
        {"overlapping one to the right", {0, 0, 2, 0}, 1, 0, {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}}},
        {"two rows elsewhere",
         {1, 1, 2, 2},
         10,
         20,
         {{10, 20, Before(1, 1)}, {11, 20, Before(2, 1)}, {10, 21, Before(1, 2)}, {11, 21, Before(2, 2)}}},
        {"end left of start", {2, 0, 0, 0}, 5, 0, {}},
        {"end above start", {0, 2, 0, 0}, 5, 0, {}},
        {"source partly outside", {-1, 0, 1, 0}, 5, 0, {{6, 0, Before(0, 0)}, {7, 0, Before(1, 0)}}},
        {"target partly outside", {0, 0, 2, 1}, 62, 31, {{62, 31, Before(0, 0)}, {63, 31, Before(1, 0)}}},
        {"source wholly outside", {64, 0, 70, 3}, 0, 0, {}},
    };
    const PEbene E = Setup();
    for (const CopyCase& t : Cases) {
        SCOPED_TRACE(t.Name);
        // All cases share one level, so the changes of the previous case have to be overwritten
        // first.
        Fill(*E, Before);
        LBer = t.Block;
        Copy_Block(*E, t.c, t.r);
        ExpectBeforeExcept(*E, t.Changed);
    }
}

TEST_F(EditLoop, TilePasteStandsAsInThePickerAndNeverLeavesTheTileSet) {
    // The picker shows the tiles in 12 rows of 20, so the tile number is row * 20 + column: (2, 1)
    // is 22 and (3, 2) is 43. Of the block {18, 11, 21, 12} only columns 18 and 19 of row 11
    // exist, tiles 238 and 239. An unmarked block of zeros still counts as one cell, tile 0.
    const CopyCase Cases[] = {
        {"two by two", {2, 1, 3, 2}, 5, 5, {{5, 5, 22}, {5, 6, 42}, {6, 5, 23}, {6, 6, 43}}},
        {"nothing marked", {0, 0, 0, 0}, 3, 4, {{3, 4, 0}}},
        {"end left of start", {3, 0, 1, 0}, 0, 0, {}},
        {"beyond the grid", {18, 11, 21, 12}, 0, 0, {{0, 0, 238}, {1, 0, 239}}},
        {"before the grid", {-1, -1, 0, 0}, 10, 10, {{11, 11, 0}}},
        {"target partly outside", {0, 0, 1, 0}, 63, 0, {{63, 0, 0}}},
    };
    const PEbene E = Setup();
    for (const CopyCase& t : Cases) {
        SCOPED_TRACE(t.Name);
        Fill(*E, Before);
        PBer = t.Block;
        Paste_Pattern(*E, t.c, t.r);
        ExpectBeforeExcept(*E, t.Changed);
    }
}

TEST_F(EditLoop, MarkedBlockCopiedOntoItselfOneCellRightRepeatsItsFirstCell) {
    const PEbene E = Setup();
    Fill(*E, Before);
    // Marking has its own cursor movement: after the Return the editing cursor is back at (0, 0),
    // so the single Right puts the copy at column 1 and it overlaps its source.
    Run(Menu_Item(BereichMarkieren) + "key Right\nkey Right\nkey Return\n"  // (0, 0) to (2, 0)
        + "key Right\n" + Menu_Item(BereichEinfuegen) + LeavePattern);
    EXPECT_EQ(LBer.XS, 0);
    EXPECT_EQ(LBer.XE, 2);
    EXPECT_EQ(LBer.YE, 0);
    ExpectBeforeExcept(*E, {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}});
}

TEST_F(EditLoop, BlockMarkedInThePickerIsPastedAtTheCursor) {
    const PEbene E = Setup();
    Fill(*E, Before);
    Run(Menu_Item(Patternauswahl) + "key Right\nkey Right\nkey Down\n"  // tile 22
        + "key Space\nkey Right\nkey Down\nkey Return\n"                // block (2, 1) to (3, 2)
        + "key Down\n" + Menu_Item(PatternEinfuegen) + LeavePattern);
    // The chosen tile is the one where Space started the block, 1 * 20 + 2, not tile 43 on which
    // the picker's cursor ended.
    EXPECT_EQ(Patter, 22);
    ExpectBeforeExcept(*E, {{0, 1, 22}, {0, 2, 42}, {1, 1, 23}, {1, 2, 43}});
}

TEST_F(EditLoop, SelectedLayerTakesThePainting) {
    Setup();
    AddLayer(CDraw, 1, 1, "mitte");
    AddLayer(CDraw, 1, 1, "himmel");
    // The cell gets a 9 in the two added layers as well, so that tile 0 painted into the wrong
    // layer would show.
    for (Integer n = 2; n <= 3; ++n) SetCellTile(*Nth_Ebene(n), 0, 0, 9);
    Run(Menu_Item(EbeneSelektieren) + Item(2) + "key Return\n" + LeavePattern);
    EXPECT_EQ(Select, 3);
    EXPECT_EQ(CellTile(*Nth_Ebene(1), 0, 0), 9);
    EXPECT_EQ(CellTile(*Nth_Ebene(2), 0, 0), 9);
    EXPECT_EQ(CellTile(*Nth_Ebene(3), 0, 0), 0);
}

TEST_F(EditLoop, ModeSwitchesClearTheScreenSoThePatternViewLeavesTheBottomRowsBlack) {
    Setup();
    // A value other than black in every pixel makes any row that no one clears or draws stand out.
    std::memset(platform::screen(), 77, platform::kScreenBytes);
    Run(ToCreatures + Pause + Menu_Item(ModusPattern) + Pause + LeavePattern);
    EXPECT_EQ(Modus, CPattern);
    // Twelve rows of tiles, each 16 pixels high, end at row 191. The pattern view does not draw
    // the 8 rows below, so only the clearing at the mode switch can make them black.
    for (int y = 192; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(ScreenAt(x, y), 0) << x << ", " << y;
}

TEST_F(EditLoop, TileSetsReloadAndOneThatCannotBeReadKeepsItsTilesWithANote) {
    Setup();
    const PPGrafik First = Pattern_List_Anfang->Next;  // "tiles.dat", seed 0, no file
    const PPGrafik Second = AddTiles("zwei.dat", 1);
    const PPGrafik Third = AddTiles("drei.dat", 2);
    WriteTileFile("zwei.dat", 5);
    WriteTileFile("drei.dat", 6, 1000);
    const PEbene E = Nth_Ebene(1);
    // A box for each of the two, each waiting for a key: otherwise the keys would paint.
    Run(Menu_Item(PatternOverload) + "key Return\nkey Return\n" + LeavePattern);
    // Had a note not waited for its key, one of the Returns would have painted tile 0 here.
    EXPECT_EQ(CellTile(*E, 0, 0), 9);
    // The seed tells where the tiles come from: 0 was kept for want of a file, 5 was read from
    // zwei.dat, and 2 was kept although drei.dat exists with seed 6. Every 97th byte is compared.
    for (size_t i = 0; i < PatternBytes; i += 97) {
        ASSERT_EQ(First->Grafik[i], TileByte(i, 0)) << i;
        ASSERT_EQ(Second->Grafik[i], TileByte(i, 5)) << i;
        ASSERT_EQ(Third->Grafik[i], TileByte(i, 2)) << i;
    }
}

// ---------------------------------------------------------------- creature mode

struct PointerCase {
    Word dX, dY;
    std::vector<std::pair<int, int>> Moves;  // one per pass
    // The expected pointer in level pixels, then the level pixel at the view's top left corner.
    Integer MX, MY, ScreenMX, ScreenMY;
};

TEST_F(EditLoop, PointerMovesByMouseMotionAndTheViewFollowsInsideTheLevel) {
    std::vector<std::pair<int, int>> Far(10, {150, 90}), Back(10, {-150, -90}), FarAndBack = Far;
    FarAndBack.insert(FarAndBack.end(), Back.begin(), Back.end());
    // The pointer starts at (160, 100) and the view covers 288 by 160 pixels. In the small level,
    // 160 by 80 pixels, the pointer already stands at 159 when the motion of 150 arrives: the view
    // follows to 309 - 287 = 22 before the pointer is put back to 159. The way back gives 159 -
    // 150 = 9, left of 22, so the view moves to 9.
    const PointerCase Cases[] = {
        {64, 32, {{30, 20}}, 190, 120, 0, 0},
        {64, 32, Far, 1023, 511, 1024 - 288, 512 - 160},
        {64, 32, FarAndBack, 0, 0, 0, 0},
        // Narrower and lower than the view: the pointer stops at (159, 79), the
        // view has no upper bound and follows the unbounded pointer.
        {10, 5, {}, 159, 79, 0, 0},
        {10, 5, {{150, 90}}, 159, 79, 159 + 150 - 287, 79 + 90 - 159},
        {10, 5, {{150, 90}, {-150, -90}}, 9, 0, 9, 0},
    };
    for (const PointerCase& t : Cases) {
        SCOPED_TRACE(testing::Message() << t.dX << " x " << t.dY << ", " << t.Moves.size() << " moves");
        Setup(t.dX, t.dY);
        std::string Lines = ToCreatures + Pause;
        for (const auto& [dx, dy] : t.Moves)
            Lines += "mouse " + std::to_string(dx) + " " + std::to_string(dy) + "\n" + Pause;
        Run(Lines + LeaveCreatures);
        EXPECT_EQ(MX, t.MX);
        EXPECT_EQ(MY, t.MY);
        EXPECT_EQ(ScreenMX, t.ScreenMX);
        EXPECT_EQ(ScreenMY, t.ScreenMY);
        Kill_Level();
    }
}

TEST_F(EditLoop, PointerIsOnePixelInTheBrightestColour) {
    Setup(64, 32, 0);
    // From (160, 100) the motion leads to (30, 20). The view is still at the level's origin, so
    // this is also the place on the screen.
    Run(ToCreatures + Pause + "mouse -130 -80\n" + Pause + LeaveCreatures);
    EXPECT_EQ(ScreenAt(30, 20), HeFa);
    EXPECT_NE(ScreenAt(31, 20), HeFa);
    EXPECT_NE(ScreenAt(30, 21), HeFa);
}

TEST_F(EditLoop, PassesWaitForTheTimerSoMotionsAMillisecondApartAreReadTogether) {
    // The level is 1024 pixels wide, so its edge would not hide a sum of 160 + 300 = 460.
    Setup();
    Run(ToCreatures + Pause + "mouse 100 0\nwait 1\nmouse 100 0\nwait 1\nmouse 100 0\n" + Pause + LeaveCreatures);
    // Read pass by pass without a wait they would add up to 300; read together
    // the driver's position stops at the screen's right edge.
    EXPECT_LT(MX, 160 + 300);
}

struct DragCase {
    KindItem Kind;
    const char* Button;
    // Where each of the three has to be after the run, whether it was dragged or not.
    std::pair<Integer, Integer> Plat, Switch, Hero;
};

TEST_F(EditLoop, LeftButtonDragsTheSelectionRightButtonAPlatformsSwitchBothNothing) {
    using P = std::pair<Integer, Integer>;
    // Two motions of (10, 5) are made with the button down, hence (220, 110). The third follows
    // the release and must not count. The switch also ends at (220, 110) and not at (320, 130): a
    // dragged object takes the pointer's position instead of being shifted by the motion.
    const P Start{200, 100}, Moved{220, 110}, SwitchStart{300, 120};
    const DragCase Cases[] = {
        {KindPlattform, "left", Moved, SwitchStart, Start},
        {KindPlattform, "right", Start, Moved, Start},
        {KindPlattform, "both", Start, SwitchStart, Start},
        {KindHeld, "left", Start, SwitchStart, Moved},
        {KindHeld, "right", Start, SwitchStart, Start},
        {KindSchild, "left", Start, SwitchStart, Start},  // no sign: nothing selected
    };
    for (const DragCase& t : Cases) {
        SCOPED_TRACE(testing::Message() << t.Kind << " " << t.Button);
        Setup();
        const PPlat Plat = AddPlat(Start.first, Start.second);
        AddHero(Start.first, Start.second);
        // Tab selects the entity and puts the pointer on it at (200, 100), where the drag then
        // begins. The pauses let a pass see each change of the button before the next motion
        // comes.
        Run(ToCreatures + SelectKind(t.Kind) + "key Tab\n" + Pause + "button " + t.Button + "\n" + Pause +
            "mouse 10 5\n" + Pause + "mouse 10 5\n" + Pause + "button none\n" + Pause + "mouse 10 5\n" + Pause +
            LeaveCreatures);
        EXPECT_EQ(P(Plat->pX, Plat->pY), t.Plat);
        EXPECT_EQ(P(Plat->SchalterX, Plat->SchalterY), t.Switch);
        EXPECT_EQ(P(Held->pX, Held->pY), t.Hero);
        Kill_Level();
    }
}

struct TabCase {
    KindItem Kind;
    int Tabs;
    Integer WesenNr, MX, MY, ScreenMX, ScreenMY;
};

TEST_F(EditLoop, TabStepsThroughTheKindAndCentresTheViewOnTheEntity) {
    // Centring subtracts half the view, 144 and 80, and then keeps the view inside the level. For
    // (100, 50) both results are negative and become 0. For (900, 400) the column 756 is cut to
    // 736, while the row 320 fits. A fourth Tab goes from the last of three signs back to the
    // first.
    const TabCase Cases[] = {
        {KindSchild, 1, 1, 100, 50, 0, 0},
        {KindSchild, 2, 2, 500, 300, 500 - 144, 300 - 80},
        {KindSchild, 3, 3, 900, 400, 1024 - 288, 400 - 80},
        {KindSchild, 4, 1, 100, 50, 0, 0},
        {KindHeld, 1, 0, 300, 200, 300 - 144, 200 - 80},
        {KindGegner, 1, 0, 160, 100, 0, 0},  // no creatures
    };
    for (const TabCase& t : Cases) {
        SCOPED_TRACE(testing::Message() << t.Kind << ", " << t.Tabs << " tabs");
        Setup();
        AddSign(100, 50);
        AddSign(500, 300);
        AddSign(900, 400);
        AddHero(300, 200);
        Run(ToCreatures + SelectKind(t.Kind) + Repeat("key Tab", t.Tabs) + Pause + LeaveCreatures);
        // The kind is taken over even when the level has no entity of it, as with the creatures
        // here.
        EXPECT_EQ(WesenArt, t.Kind == KindSchild ? CSign : t.Kind == KindHeld ? CHeld : CFeind);
        EXPECT_EQ(WesenNr, t.WesenNr);
        EXPECT_EQ(MX, t.MX);
        EXPECT_EQ(MY, t.MY);
        EXPECT_EQ(ScreenMX, t.ScreenMX);
        EXPECT_EQ(ScreenMY, t.ScreenMY);
        Kill_Level();
    }
}

TEST_F(EditLoop, DeletingKeepsTheNumberWhichThenNamesTheFollowingEntityOrNone) {
    Setup();
    const PWesen First = AddWesen(100, 50);
    AddWesen(200, 60);
    const PWesen Third = AddWesen(300, 70);
    // Two Tabs select the creature at (200, 60). Once it is deleted, number 2 belongs to the one
    // that stood at (300, 70), and the following drag moves that one without another Tab.
    Run(ToCreatures + SelectKind(KindGegner) + "key Tab\nkey Tab\n" + Menu_Item(Loeschen) + Pause + "button left\n" +
        Pause + "mouse 10 5\n" + Pause + "button none\n" + Pause + LeaveCreatures);
    EXPECT_EQ(WesenNr, 2);
    ASSERT_EQ(CountWesen(), 2);
    EXPECT_EQ(First->Next, Third);
    // The pointer stayed at the deleted creature's place, so the drag puts the next one at (200 +
    // 10, 60 + 5).
    EXPECT_EQ(std::make_pair(Third->pX, Third->pY), std::make_pair(Integer(210), Integer(65)));

    // Deleting the last one leaves none selected: a second deletion does nothing.
    Run(ToCreatures + SelectKind(KindGegner) + "key Tab\nkey Tab\n" + Menu_Item(Loeschen) + Menu_Item(Loeschen) +
        Menu_Item(Aendern) + LeaveCreatures);
    // The second Tab chose the last of the two, and after its deletion number 2 names no creature.
    // If the second deletion fell back on another one, the list would be empty.
    ASSERT_EQ(CountWesen(), 1);
    EXPECT_EQ(Wesen_List_Anfang->Next, First);
    EXPECT_EQ(std::make_pair(First->pX, First->pY), std::make_pair(Integer(100), Integer(50)));
}

TEST_F(EditLoop, AddingCreatesTheChosenKindAtThePointerWithoutSelectingIt) {
    for (NewItem Kind : {NewHeld, NewSchild, NewPlattform, NewGegner}) {
        SCOPED_TRACE(Kind);
        Setup();
        // The motion takes the pointer to (160 + 40, 100 + 30). Item picks the kind, and LastItem
        // leaves the menu that the new entity opens.
        Run(ToCreatures + Pause + "mouse 40 30\n" + Pause + Menu_Item(Hinzufuegen) + Item(Kind) + LastItem +
            LeaveCreatures);
        const auto At = [](Integer x, Integer y) { return x == 200 && y == 130; };
        // Each expectation holds in both directions: the chosen kind must be found at the pointer,
        // and the other three must not.
        EXPECT_EQ(Held != nullptr && At(Held->pX, Held->pY), Kind == NewHeld);
        const PSign S = Sign_List_Anfang->Next;
        EXPECT_EQ(S != Sign_List_Ende && At(S->pX, S->pY), Kind == NewSchild);
        const PPlat P = Plat_List_Anfang->Next;
        // For a new platform it is the switch that is checked against the pointer's position.
        EXPECT_EQ(P != Plat_List_Ende && At(P->SchalterX, P->SchalterY), Kind == NewPlattform);
        EXPECT_EQ(CountWesen() == 1 && At(Wesen_List_Anfang->Next->pX, Wesen_List_Anfang->Next->pY), Kind == NewGegner);
        EXPECT_EQ(WesenNr, 0);
        Kill_Level();
    }
}

TEST_F(EditLoop, ChangingTheHeroKindWithoutAHeroCreatesOneAtThePointer) {
    Setup();
    // There is no Tab and no motion before the menu, so the hero has to appear at the pointer's
    // starting point.
    Run(ToCreatures + SelectKind(KindHeld) + Menu_Item(Aendern) + LastItem + LeaveCreatures);
    ASSERT_NE(Held, nullptr);
    EXPECT_EQ(std::make_pair(Held->pX, Held->pY), std::make_pair(Integer(160), Integer(100)));
}

struct RangeCase {
    const char* Modifier;  // "" for none
    const char* Key;
    // Differences from the range that AddPlat sets. One key press moves one side by one pixel.
    Integer minX, minY, maxX, maxY;  // change
};

TEST_F(EditLoop, ArrowKeysMoveTheMinCornerOfTheRangeAndWithLeftShiftTheMaxCorner) {
    // Only the left Shift key switches to the max corner. With the right one held, the arrow still
    // moves the min corner.
    const RangeCase Cases[] = {
        {"", "Right", 1, 0, 0, 0},
        {"", "Down", 0, 1, 0, 0},
        {"", "Left", -1, 0, 0, 0},
        {"", "Up", 0, -1, 0, 0},
        {"Left Shift", "Right", 0, 0, 1, 0},
        {"Left Shift", "Down", 0, 0, 0, 1},
        {"Left Shift", "Left", 0, 0, -1, 0},
        {"Left Shift", "Up", 0, 0, 0, -1},
        {"Right Shift", "Right", 1, 0, 0, 0},
    };
    for (const RangeCase& t : Cases) {
        SCOPED_TRACE(testing::Message() << t.Modifier << " " << t.Key);
        Setup();
        const PPlat P = AddPlat(200, 100);
        const std::string Modifier = t.Modifier;
        std::string Keys = "key " + std::string(t.Key) + "\n" + Pause;
        // The modifier goes down a pause before the arrow key and comes up a pause after it, so it
        // is held during the pass that reads the arrow.
        if (!Modifier.empty()) Keys = "press " + Modifier + "\n" + Pause + Keys + "release " + Modifier + "\n";
        Run(ToCreatures + SelectKind(KindPlattform) + "key Tab\n" + Pause + Keys + Pause + LeaveCreatures);
        EXPECT_EQ(P->minX, 190 + t.minX);
        EXPECT_EQ(P->minY, 90 + t.minY);
        EXPECT_EQ(P->maxX, 210 + t.maxX);
        EXPECT_EQ(P->maxY, 110 + t.maxY);
        Kill_Level();
    }
}

TEST_F(EditLoop, ZeroWithoutASelectedPlatformLeavesTheNextCharacterForTheNextPass) {
    struct {
        KindItem Kind;
        int Tabs;
        Integer WesenNr;  // after 0, Tab
    } const Cases[] = {
        {KindSchild, 0, 1},
        {KindPlattform, 0, 1},  // no platform selected yet: the Tab steps
        {KindPlattform, 1, 1},  // a platform selected: the 0 takes the Tab as its code
    };
    for (const auto& t : Cases) {
        SCOPED_TRACE(testing::Message() << t.Kind << ", " << t.Tabs << " tabs");
        Setup();
        AddSign(100, 50);
        AddSign(500, 300);
        const PPlat P = AddPlat(200, 100);
        // The second platform makes a step visible: if the Tab were not taken as the code in the
        // last case, WesenNr would become 2.
        AddPlat(400, 200);
        // The zero character is built as a std::string because a zero inside a literal would end
        // the text there, and the Tab would be lost with it.
        Run(ToCreatures + SelectKind(t.Kind) + Repeat("key Tab", t.Tabs) + Pause + "type " + std::string(1, '\0') +
            "\tx\n" + Pause + LeaveCreatures);
        EXPECT_EQ(WesenNr, t.WesenNr);
        // In the last case the Tab arrives as the code after the zero. It is not an arrow, so the
        // range must stay as it was.
        EXPECT_EQ(std::make_pair(P->minX, P->maxX), std::make_pair(Integer(190), Integer(210)));
        Kill_Level();
    }
}

}  // namespace
