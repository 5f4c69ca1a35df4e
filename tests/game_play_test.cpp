// The game module: camera, keys, numbers, the view, the hero, his stones,
// platforms, signs and creatures, and whole games driven by input scripts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "game/held.h"
#include "game/plattform.h"
#include "game/tak_play.h"
#include "game/wesen.h"
#include "gfx/ags.h"
#include "input/kbd.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "tests/level_builder.h"
#include "tests/test_support.h"
#include "ui/tak_menu.h"
#include "ui/tak_start.h"

namespace {

constexpr Byte Ground = 7;      // a solid tile number
constexpr Integer Floor = 320;  // top of the floor row 20, where the hero stands

// Fixture for the tests of single game steps. SetUp starts the modules and the stage on a headless
// platform, each test builds its own level in memory, sets positions, flags or the frame counter
// by hand and calls one step function, and TearDown releases what is still there.
class Game : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        Start_Modules();
        Stage_Init();
    }

    // A test that killed its last level has left Level null, hence the check. Killing the level
    // does not release the hero, who outlives it for the next game, so he is disposed of
    // separately. The base class is torn down last because the releases before it still need its
    // memory.
    void TearDown() override {
        if (Level) Game_Kill_Level();
        DisposeRecord(Held);
        KillGFX();
        FreeCel(extra_);
        if (MenPic.Image) VMM_FreeMem(MenPic.Image);
        MenPic = TPic{};
        Headless::TearDown();
    }

    // A level of dX x dY cells with a sprite layer (floor at row 20) and a hero.
    PEbene MakeLevel(Word dX = 64, Word dY = 32) {
        Start_Level(TLevel{"", "", "", "", dX, dY});
        PEbene E = AddLayer(CSprites);
        // Floor / 16 = 20 is the row whose top edge lies at y 320, so a hero with pY = Floor
        // stands on it. This layer comes first in the list, which matters to the stones: they look
        // at the first sprite layer only.
        Fill(*E, 0, Floor / 16, dX - 1, Floor / 16, Ground);
        PHeld hero = test::The_Hero();
        hero->pX = 200;
        hero->pY = Floor;
        hero->Counter = 1;
        return E;
    }

    // GranX and GranY divide the camera position when the layer is drawn: 1 scrolls with the
    // level, 2 at half speed.
    PEbene AddLayer(Word Flags, Integer GranX = 1, Integer GranY = 1) {
        return test::Add_Layer(
            TEbene{.PatternName = "", .EbenenName = "", .Flags = Flags, .GranX = GranX, .GranY = GranY});
    }

    // A tile set whose tile n is filled with colour n (tile 0 with colour 200).
    PPGrafik AddTiles() {
        // Byte i belongs to tile i / 256, so byte 2304 gives tile 9 its colour 9. Tile 0 gets 200
        // instead of 0, so that a drawn empty tile can be told from a cleared screen and from a
        // transparent pixel.
        return test::Add_Tile_Set("", [](Longint i) { return i < 256 ? Byte{200} : Byte(i / 256); });
    }

    // Both corners are included; equal corners set a single cell, and tile 0 clears an area again.
    static void Fill(TEbene& E, int c0, int r0, int c1, int r1, Byte t) {
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r) SetCellTile(E, c, r, t);
    }

    // A one-coloured picture, so that a test finds it on the screen by its colour. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    static TCel MakeCel(Word w, Word h, Byte colour) {
        TCel cel = nullptr;
        EXPECT_TRUE(AGS_New_Cel(cel, w, h));
        std::memset(VMM_Pointer(cel->Image), colour, size_t(w) * h);
        return cel;
    }

    // The switch lies at (1000, 1000), out of reach of the hero's starting place, and the platform
    // starts at the low corner of its path, switched off. Tests that want it to move set AnAus
    // themselves.
    PPlat AddPlat(Word Art, Integer minX, Integer maxX, Integer minY, Integer maxY) {
        return test::Add_Record(TPlat{.SchalterX = 1000,
                                      .SchalterY = 1000,
                                      .maxX = maxX,
                                      .maxY = maxY,
                                      .minX = minX,
                                      .minY = minY,
                                      .pX = minX,
                                      .pY = minY,
                                      .Art = Art,
                                      .SchalterName = "",
                                      .EditName = ""});
    }

    PSign AddSign(Word Art, Integer pX, Integer pY, Word Flags = 0) {
        return test::Add_Record(TSign{.pX = pX, .pY = pY, .Art = Art, .Flags = Flags, .EditName = ""});
    }

    // R is the direction: 1 walks to the left, 2 to the right.
    PWesen AddWesen(Word Art, Integer pX, Integer pY, Integer R = 1) {
        return test::Add_Record(TWesen{.R = R, .pX = pX, .pY = pY, .Art = Art, .EditName = ""});
    }

    // The argument only selects the overload, so callers pass a null PSign{}. The list has a fixed
    // element at each end; counting starts behind the first and stops at the last, which gives 0
    // for an empty list.
    static int Count(PSign) {
        int n = 0;
        for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next) ++n;
        return n;
    }
    static int Count(PWesen) {
        int n = 0;
        for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next) ++n;
        return n;
    }

    // The hero's movement over one step.
    static std::pair<int, int> HeroStep() {
        // The position is taken before the step, so the result is the movement of this one call. y
        // grows downwards: a rise comes out negative.
        const Integer x = Held->pX, y = Held->pY;
        Heldentaten();
        return {Held->pX - x, Held->pY - y};
    }

    // Top row at which colour appears in screen column x, or -1.
    static int TopRowOf(const Byte* screen, int x, Byte colour) {
        for (int y = 0; y < 200; ++y)
            if (screen[y * 320 + x] == colour) return y;
        return -1;
    }

    TCel extra_ = nullptr;
};

// ---------------------------------------------------------------- camera, keys, numbers

TEST_F(Game, CameraFollowsTheHeroWithinTheLevel) {
    // The camera is the hero's position less (144, 100), held between 0 and the level's size less
    // the 288 x 160 window. Case two: 1000 - 144 = 856 is cut to 736, while 400 - 100 = 300 stays
    // below 352. In the narrow level 10 x 16 - 288 is negative and wraps to a large unsigned
    // bound, so 856 and 900 stay.
    struct Case {
        Word dX, dY;
        Integer pX, pY, x, y;
    } cases[] = {
        {64, 32, 100, 50, 0, 0},        // raised to 0, not -44
        {64, 32, 1000, 400, 736, 300},  // 64 x 16 - 288
        {64, 32, 1000, 1000, 736, 352},
        {10, 8, 1000, 1000, 856, 900},  // narrow level: bounds wrap, only 0 applies
    };
    for (const Case& c : cases) {
        MakeLevel(c.dX, c.dY);
        Held->pX = c.pX;
        Held->pY = c.pY;
        Place_Camera();
        EXPECT_EQ(XScreen, c.x) << c.pX;
        EXPECT_EQ(YScreen, c.y) << c.pY;
        Game_Kill_Level();
    }
}

TEST_F(Game, KeysBecomeControlBits) {
    MakeLevel();
    KBD_Scan[KBD_CLE] = KBD_Scan[KBD_CRI] = true;
    Keys_To_Flags();
    // With both arrows down the left one wins, and HRechts is not set beside it.
    EXPECT_EQ(Held->Flags & (HLinks | HRechts | HWalking), HLinks | HWalking);

    KBD_Scan[KBD_CLE] = KBD_Scan[KBD_CRI] = false;
    KBD_Scan[KBD_CDO] = KBD_Scan[KBD_CTL] = KBD_Scan[KBD_ALT] = true;
    Keys_To_Flags();
    EXPECT_EQ(Held->Flags & (HDown | HSprung | HShoot), HDown | HSprung | HShoot);

    KBD_Scan[KBD_CDO] = KBD_Scan[KBD_CTL] = KBD_Scan[KBD_ALT] = false;
    // With the keys released only HDown goes. The jump and throw requests stay until the hero's
    // step uses them up, and HLinks stays because it also tells which way he faces.
    Keys_To_Flags();
    EXPECT_EQ(Held->Flags & HDown, 0);  // cleared in the same frame
    EXPECT_EQ(Held->Flags & (HSprung | HShoot | HLinks), HSprung | HShoot | HLinks);
}

TEST_F(Game, NumbersAreDrawnWithTheDigitsOfLibPic) {
    ASSERT_TRUE(VMM_GetMem(MenPic.Image, 64000));
    Byte* lib = VMM_Pointer(MenPic.Image);
    std::memset(lib, 0, 64000);
    // Digit d is a block 8 wide and 12 high at x 206 + 8 * d, here in colour 100 + d, so one pixel
    // on the screen tells which digit was copied there.
    for (int d = 0; d < 10; ++d)
        for (int y = 0; y < 12; ++y) std::memset(lib + y * 320 + 206 + 8 * d, 100 + d, 8);
    Draw_Zahlen(12345, -7, 12);
    const Byte* screen = platform::screen();
    auto at = [&](int x, int y) { return int(screen[y * 320 + x]); };
    // Digits stand 9 pixels apart from x 58. The first and the last pixel of each block are
    // checked: (58, 178) and (65, 189) for the leading 1.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(at(58 + 9 * i, 178), 101 + i);
        EXPECT_EQ(at(58 + 9 * i + 7, 189), 101 + i);
    }
    EXPECT_EQ(at(94, 178), 105);   // the fifth digit
    EXPECT_EQ(at(159, 178), 100);  // "-" shows as 0
    EXPECT_EQ(at(168, 178), 107);
    EXPECT_EQ(at(284, 178), 101);  // lives 12 as "1"
    EXPECT_EQ(at(293, 178), 0);
    EXPECT_EQ(C2N('9'), 9);
    // A character that is no digit counts as 0, which is why the minus sign above is drawn as a 0.
    EXPECT_EQ(C2N('-'), 0);
}

// ---------------------------------------------------------------- the view

TEST_F(Game, LayersAreComposedByTheirFlagsAndShownInTheWindow) {
    MakeLevel(64, 32);
    // Background: every cell opaque, tile 0 included; scrolled at half speed.
    PEbene back = AddLayer(CDraw | CBack, 2, 2);
    // Foreground without CSolid: colour 0 of a tile is transparent.
    PEbene front = AddLayer(CDraw);
    PPGrafik tiles = AddTiles();
    back->Pattern = front->Pattern = tiles;
    // A tile is 16 rows of 16 bytes, so 128 bytes are its upper 8 rows.
    std::memset(tiles->Grafik + 256 * 9, 0, 128);  // upper half of tile 9 transparent
    SetCellTile(*back, 2, 1, 5);                   // at XScreen 64 / 2 = 32: column 0
    SetCellTile(*front, 5, 1, 9);
    SetCellTile(*front, 6, 1, 250);  // beyond the tile set: drawn as empty
    // The camera subtracts (144, 100), so these positions put it at exactly (64, 16).
    Held->pX = 144 + 64;
    Held->pY = 100 + 16;
    Place_Camera();
    Draw();
    const Byte* screen = platform::screen();
    auto at = [&](int x, int y) { return int(screen[y * 320 + x]); };
    // View window at (16, 8): level (64, 16) is at the window's corner.
    EXPECT_EQ(at(16, 8), 200);    // background tile 0 at cell (2, 0)
    EXPECT_EQ(at(16, 8 + 8), 5);  // background cell (2, 1), 8 rows down at half speed
    EXPECT_EQ(at(32, 8), 200);    // front cell (5, 1): its upper half is transparent
    // Row 12 of tile 9 lies in its opaque lower half, so here the front layer covers the
    // background.
    EXPECT_EQ(at(32, 8 + 12), 9);
    EXPECT_EQ(at(48, 8 + 12), 200);  // the cell holding 250 shows what lies below
    EXPECT_EQ(at(0, 8), 0);          // outside the window untouched
    // Draw has to leave the base on the visible screen, since later drawing goes through
    // V_Base_Screen.
    EXPECT_EQ(V_Base_Screen, PSchirm);
}

TEST_F(Game, BeyondASmallLevelTheViewShowsEmptyCells) {
    MakeLevel(10, 8);
    PEbene back = AddLayer(CDraw | CBack);
    back->Pattern = AddTiles();
    Fill(*back, 0, 0, 9, 7, 5);
    // The camera would be at (-44, -50) and is raised to (0, 0), so the level's 160 x 128 pixels
    // begin at the window's corner (16, 8) and end inside the window.
    Held->pX = 100;
    Held->pY = 50;
    Place_Camera();
    Draw();
    const Byte* screen = platform::screen();
    auto at = [&](int x, int y) { return int(screen[y * 320 + x]); };
    EXPECT_EQ(at(16 + 159, 8 + 127), 5);   // cell (9, 7)
    EXPECT_EQ(at(16 + 160, 8 + 10), 200);  // column 10: tile 0
    EXPECT_EQ(at(16 + 10, 8 + 128), 200);  // row 8
}

// The view composed cell by cell with the single-tile blitters, in list order.
std::vector<Byte> ComposeCellByCell(std::vector<Byte> screen) {
    // The buffer came in by value and the blitters write through V_Base_Screen, so for the time of
    // the loop the base points into this copy and the caller's data stays as it was.
    V_Base_Screen = screen.data();
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
        if (!(E->Flags & CDraw) || !E->Pattern) continue;
        // A divisor of 0 counts as 1; the test below has a layer with GranX 0 to cover this.
        const Longint sx = XScreen / std::max<Integer>(E->GranX, 1);
        const Longint sy = YScreen / std::max<Integer>(E->GranY, 1);
        // The window shows 18 x 10 whole cells; the nineteenth column and the eleventh row fill
        // the gap when the camera stands between two cells.
        for (int I = 0; I < 19; ++I)
            for (int J = 0; J < 11; ++J) {
                Byte t = CellTile(*E, sx / 16 + I, sy / 16 + J);
                // The tile set holds tiles 0 to 239. A higher number becomes the empty tile before
                // the pointer into the set is formed, which would otherwise point past its end.
                if (t >= 240) t = 0;
                // The margin of 16 keeps the start from going below zero: sx % 16 is at most 15,
                // so x runs from 1 to 304, and a tile at 304 ends at column 319, the last one.
                const Word x = Word(16 * I + 16 - sx % 16), y = Word(16 * J + 16 - sy % 16);
                const Byte* tile = E->Pattern->Grafik + 256 * t;
                // The order of the cases matters: a CBack layer draws tile 0 too, a CSolid layer
                // skips tile 0 but draws colour 0 of its other tiles, and the remaining layers
                // skip tile 0 and let colour 0 show through.
                if (E->Flags & CBack)
                    VSchreibeBS16(x, y, tile);
                else if (t != 0 && (E->Flags & CSolid))
                    VSchreibeBS16(x, y, tile);
                else if (t != 0)
                    VSchreibeSp(x, y, tile, 16, 16);
            }
    }
    // The base must not keep pointing into the local buffer once the function returns.
    V_Base_Screen = PSchirm;
    return screen;
}

// Layers of every kind with random maps (tile numbers beyond the set
// included) and tiles with transparent pixels, a layer without a tile set,
// and cameras at the corners of a large and of a small level.
TEST_F(Game, DrawComposesWhatTheCellByCellLoopComposes) {
    struct Case {
        Word dX, dY;
        Integer x, y;
    };
    const Case cases[] = {
        {64, 32, 0, 0}, {64, 32, 333, 91}, {64, 32, 64 * 16 - 288, 32 * 16 - 160}, {10, 8, 0, 0}, {10, 8, 37, 5}};
    // A fixed seed gives the same maps, tiles and background in every run, so a failure can be
    // repeated.
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        MakeLevel(c.dX, c.dY);
        PPGrafik tiles = AddTiles();
        // At least a quarter of the bytes are 0, the transparent colour, which separates the solid
        // from the see-through way of drawing.
        for (int i = 0; i < 240 * 256; ++i) tiles->Grafik[i] = rng() % 4 == 0 ? 0 : Byte(rng());
        // Flags and GranX of each layer; GranY is one more, so that swapped axes would show. The
        // entry with 0 gives a layer with the divisors 0 and 1.
        const std::pair<Word, Integer> layers[] = {{CDraw | CBack, 2}, {CDraw, 1},          {CDraw | CSolid, 1},
                                                   {CDraw, 0},         {CDraw | CSolid, 3}, {CDraw, 1}};
        PEbene E = nullptr;
        for (const auto& [flags, gran] : layers) {
            E = AddLayer(flags, gran, Integer(gran + 1));
            E->Pattern = tiles;
            const Byte edges[] = {1, 239, 240, 255};  // first and last tile, beyond the set
            // A cell takes two bytes and its tile number is the first. About a third of the cells
            // are set, and half of those get a number at the limits of the set.
            for (int cell = 0; cell < c.dX * c.dY; ++cell)
                if (rng() % 3 == 0) E->Daten[2 * cell] = rng() % 2 ? edges[rng() % 4] : Byte(rng() % 240);
        }
        // E is still the layer added last. Its map is filled, but without a tile set it must leave
        // no pixel behind.
        E->Pattern = nullptr;  // not drawn
        XScreen = c.x;
        YScreen = c.y;
        // PSchmier is the buffer Draw composes in. Filling it with noise, and starting the
        // expected picture from the same noise, shows each pixel that one of the two ways writes
        // and the other does not.
        Byte* scratch = VMM_Pointer(PSchmier);
        for (int i = 0; i < 64000; ++i) scratch[i] = Byte(rng());
        // This has to come before Draw, which overwrites the noise that the expected picture
        // starts from.
        const std::vector<Byte> expected = ComposeCellByCell(std::vector<Byte>(scratch, scratch + 64000));
        Draw();
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), scratch)) << c.dX << " at " << c.x << "," << c.y;
        // The buffer keeps the view at (16, 16), the screen shows it at (16, 8). Each of the 160
        // rows is compared over its 288 pixels, columns 16 to 303.
        for (int y = 0; y < 160; ++y)
            ASSERT_TRUE(std::equal(&expected[size_t((16 + y) * 320 + 16)], &expected[size_t((16 + y) * 320 + 304)],
                                   PSchirm + (8 + y) * 320 + 16));
        Game_Kill_Level();
    }
}

TEST_F(Game, EntityStepRunsOncePerSpriteLayer) {
    MakeLevel();
    AddLayer(CSprites);
    PPlat P = AddPlat(C_LR, 0, 100, 0, 0);
    P->AnAus = true;
    Place_Camera();
    Draw();
    // The platform's counter starts at 0 and goes up by one in each entity step; the layer from
    // MakeLevel and the one added here make two steps in a single Draw.
    EXPECT_EQ(P->Counter, 2);
}

// ---------------------------------------------------------------- the hero

TEST_F(Game, StandingStillDoesNotMove) {
    MakeLevel();
    EXPECT_EQ(HeroStep(), std::make_pair(0, 0));
}

TEST_F(Game, WalkingStartsAtOnceAndSlowsDown) {
    MakeLevel();
    Held->Flags = HRechts | HWalking;
    EXPECT_EQ(HeroStep().first, 5);
    EXPECT_EQ(Held->vX, 4);
    EXPECT_EQ(Held->Flags & HWalking, 0);
    // The step cleared HWalking, so no key drives him now and he runs out: 4, 3, 2, then a
    // standstill with no step of one pixel.
    for (int expected : {4, 3, 2, 0, 0}) EXPECT_EQ(HeroStep().first, expected);
    Held->Flags = HWalking;  // facing left without HRechts
    EXPECT_EQ(HeroStep().first, -5);
}

TEST_F(Game, WalkCycleAdvancesOnOddFramesAndSkipsFrameEight) {
    MakeLevel();
    std::vector<int> frames;
    for (Counter = 1; Counter <= 16; ++Counter) {
        // The request has to be set again for each frame because the step clears it. The picture
        // moves on when Counter is odd: 1 at the start becomes 2 at Counter 1 and 7 at Counter 11,
        // and Counter 13 goes back to 1 instead of 8.
        Held->Flags = HRechts | HWalking;
        Heldentaten();
        frames.push_back(Held->Counter);
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 1, 1, 2, 2}));
}

TEST_F(Game, JumpRisesNinetyPixelsThenFalls) {
    MakeLevel();
    Held->Flags = HSprung;
    std::vector<int> rise;
    for (int frame = 0; frame < 14; ++frame) rise.push_back(-HeroStep().second);
    // 13 + 12 + ... + 2 = 90 pixels up, one frame at rest, then the fall begins. The movement is
    // negated above, so rising counts as positive here.
    EXPECT_EQ(rise, (std::vector<int>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0, -2}));
    EXPECT_EQ(Held->Counter, 10);
    for (int frame = 0; frame < 30; ++frame) HeroStep();
    EXPECT_EQ(Held->pY, Floor);  // landed
    EXPECT_EQ(Held->vY, 0);
}

TEST_F(Game, JumpRequestInTheAirIsDropped) {
    MakeLevel();
    Held->pY = 200;
    Held->Flags = HSprung;
    Heldentaten();
    // A request made in the air is thrown away and not kept for the landing; the hero just begins
    // to fall.
    EXPECT_EQ(Held->Flags & HSprung, 0);
    EXPECT_EQ(Held->vY, 1);
    EXPECT_EQ(Held->Counter, 10);
}

TEST_F(Game, TheCeilingStopsTheRise) {
    PEbene E = MakeLevel();
    // Cells 10 to 15 span x 160 to 255, well around the hero at x 200.
    Fill(*E, 10, 14, 15, 14, Ground);  // bottom edge at y 239: the head reaches it at pY 284
    Held->Flags = HSprung;
    Heldentaten();
    EXPECT_EQ(Held->pY, 307);
    Heldentaten();
    Heldentaten();
    // The first three steps rise 13, 12 and 11 pixels: 320 - 36 = 284. The speed of -10 is left
    // for the next frame, which the ceiling then stops at once.
    EXPECT_EQ(Held->pY, 284);
    EXPECT_EQ(Held->vY, -10);
    Heldentaten();  // the head meets the ceiling at the first step
    EXPECT_EQ(Held->pY, 284);
    EXPECT_EQ(Held->vY, 0);
}

TEST_F(Game, WallsAndLevelEdgesBlock) {
    PEbene E = MakeLevel(64, 32);
    Fill(*E, 20, 17, 20, 19, Ground);  // a wall at x 320..335
    // A blocked hero goes as far as he can instead of giving up the whole step: from 10 with speed
    // 4 to the left he still reaches 8.
    struct Case {
        Integer pX, vX, after;
    } cases[] = {
        {8, -4, 8},                                     // left edge
        {10, -4, 8},    {64 * 16 - 8, 4, 64 * 16 - 8},  // right edge
        {300, 4, 304},                                  // the probe at pX + 16 meets the wall at 320
        {352, -4, 351},                                 // the probe at pX - 16 meets it at 335
    };
    for (const Case& c : cases) {
        Held->pX = c.pX;
        Held->vX = c.vX;
        Held->Flags = HWalking | (c.vX > 0 ? HRechts : HLinks);
        Heldentaten();
        EXPECT_EQ(Held->pX, c.after) << c.pX;
    }
}

TEST_F(Game, BelowTheLevelTheHeroFallsOnWithoutEnd) {
    MakeLevel(64, 32);
    // 522 is below the level's lower edge at 512. The fall goes on at a steady 9 pixels a frame,
    // without speeding up and without a floor.
    Held->pY = 32 * 16 + 10;
    Held->vY = 8;
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(HeroStep().second, 9);
}

TEST_F(Game, StandingOnAPlatformNeedsTheFeetOnItsTopEdge) {
    MakeLevel();
    // The picture is 48 x 12 and centred on the platform's position, so the top edge is 206 - 6 =
    // 200, and the feet have to be less than 24 pixels from the centre: 377 and 423 still count,
    // 376 and 424 do not.
    SchalterImage[3] = MakeCel(48, 12, 3);
    PPlat P = AddPlat(C_LR, 0, 0, 0, 0);
    P->pX = 400;
    P->pY = 206;  // top edge at 200
    struct Case {
        Integer pX, pY;
        bool on;
    } cases[] = {{400, 200, true},  {377, 200, true},  {423, 200, true},
                 {400, 199, false}, {376, 200, false}, {424, 200, false}};
    for (const Case& c : cases) {
        Held->pX = c.pX;
        Held->pY = c.pY;
        EXPECT_EQ(PlatDetect(), c.on) << c.pX << "," << c.pY;
    }
    Held->pX = 400;
    Held->pY = 195;  // five pixels above: falls onto it
    for (int frame = 0; frame < 5; ++frame) Heldentaten();
    EXPECT_EQ(Held->pY, 200);
}

TEST_F(Game, SwitchTurnsOnWithinManhattanDistance24) {
    MakeLevel();
    // The distance is |dx| + |dy| and 24 still counts: 12 + 12 turns the switch on, 13 + 12 = 25
    // does not.
    struct Case {
        Integer dx, dy;
        bool on;
    } cases[] = {{24, 0, true}, {12, -12, true}, {0, -25, false}, {13, 12, false}};
    for (const Case& c : cases) {
        PPlat P = AddPlat(C_LR, 0, 0, 0, 0);
        P->SchalterX = Integer(Held->pX + c.dx);
        P->SchalterY = Integer(Held->pY + c.dy);
        Held->Flags = HDown;
        Heldentaten();
        EXPECT_EQ(P->AnAus, c.on) << c.dx << "," << c.dy;
        // The platform is removed after each case, so that number 1 is the new one next time and
        // an earlier switch cannot react.
        Plat_List_Kill(1);
    }
}

// ---------------------------------------------------------------- stones

TEST_F(Game, ThrowStartsAStoneAboveTheHand) {
    MakeLevel();
    KBD_Scan[KBD_ALT] = true;
    Held->Flags = HRechts | HShoot;
    Heldentaten();
    EXPECT_EQ(Held->Counter, 12);
    // The throw also clears the key's state, so a key held down does not ask for another stone in
    // the next frame.
    EXPECT_FALSE(KBD_Scan[KBD_ALT]);
    const TStein& S = Steine[1];
    ASSERT_TRUE(S.Aktiv);
    EXPECT_EQ(S.pX, 200);
    EXPECT_EQ(S.pY, Floor - 38);
    EXPECT_GE(S.vX, 5.0);
    EXPECT_LT(S.vX, 6.0);
    double y = S.pY;
    // The stone loses 0.2 of its rise per frame. The positions are doubles, hence the comparison
    // with a tolerance.
    for (double rise : {1.8, 1.6, 1.4}) {
        Steinschlag();
        EXPECT_NEAR(y - S.pY, rise, 1e-9);
        y = S.pY;
    }
    // The first stone is still flying in slot 1, so this one takes slot 2.
    Held->Flags = HShoot;  // facing left
    Heldentaten();
    EXPECT_LE(Steine[2].vX, -5.0);
    EXPECT_GT(Steine[2].vX, -6.0);
}

TEST_F(Game, FiveStonesAtMost) {
    MakeLevel();
    // Steinschlag is not called, so no slot becomes free between the throws. The sixth finds all
    // five taken: the hero still shows his throwing picture, but no stone is added.
    for (int throws = 0; throws < 6; ++throws) {
        Held->Flags = HShoot;
        Heldentaten();
        EXPECT_EQ(Held->Counter, 12);
    }
    for (int i = 1; i <= MaxSteine; ++i) EXPECT_TRUE(Steine[i].Aktiv);
    EXPECT_FALSE(Steine[0].Aktiv);  // the unused slot 0 is never taken
}

TEST_F(Game, StonesStopAtTheFirstSpriteLayerOrLeavingTheLevel) {
    PEbene E = MakeLevel(64, 32);
    PEbene second = AddLayer(CSprites);
    Fill(*second, 0, 0, 63, 19, Ground);  // solid for the hero only
    SetCellTile(*E, 10, 10, Ground);
    // A stone is tested at (pX - 2, pY + 2): y 150 gives 152, row 9, while 158 gives 160, row 10,
    // which is solid. The first case lies inside the filled second layer and flies on all the
    // same.
    struct Case {
        double pX, pY;
        bool flying;
    } cases[] = {
        {170, 150, true},                       // (168, 152): cell (10, 9), empty
        {170, 158, false},                      // (168, 160): cell (10, 10)
        {-1, 150, false},                       // left of the level
        {1030, 150, false}, {500, 513, false},  // below the level
    };
    for (const Case& c : cases) {
        Steine[1] = TStein{c.pX, c.pY, 0, 0, 0, 0, true};
        Steinschlag();
        EXPECT_EQ(Steine[1].Aktiv, c.flying) << c.pX << "," << c.pY;
    }
}

// ---------------------------------------------------------------- platforms

TEST_F(Game, PlatformsFollowTheirPaths) {
    MakeLevel();
    // x from 100 to 200 (hx 50, mx 150), y from 20 to 80 (hy 30, my 50);
    // a platform that keeps a coordinate stays at 7 or 9 there.
    struct Case {
        Word Art, phase;  // phase after the step
        Integer pX, pY;
    } cases[] = {
        {C_LR, 25, 200, 9},     {C_LR, 75, 100, 9},
        {C_HR, 25, 7, 80},      {C_LoRu, 25, 200, 80},
        {C_RoLu, 25, 100, 80},  {C_Kreis, 1, 153, 80},  // near the bottom point, then counter-clockwise on screen:
        {C_Kreis, 25, 200, 50}, {C_Kreis, 50, 150, 20},
        {C_Kreis, 75, 100, 50}, {6, 25, 7, 9},  // any other path never moves
    };
    for (const Case& c : cases) {
        PPlat P = AddPlat(c.Art, 100, 200, 20, 80);
        P->pX = 7;
        P->pY = 9;
        P->AnAus = true;
        // The step counts the phase up before it places the platform, hence one less here.
        P->Counter = Word(c.phase - 1);
        Plattformierungen();
        EXPECT_EQ(P->Counter, c.phase);
        EXPECT_EQ(P->pX, c.pX) << c.Art << " at " << c.phase;
        EXPECT_EQ(P->pY, c.pY) << c.Art << " at " << c.phase;
        Plat_List_Kill(1);
    }
}

TEST_F(Game, PhaseRunsOneToNinetyNine) {
    MakeLevel();
    PPlat P = AddPlat(C_LR, 0, 5, 0, 0);
    // Both start values lie outside the path, so the first step replaces them.
    Integer low = 99, high = -99;
    P->AnAus = true;
    for (int frame = 0; frame < 99; ++frame) {
        Plattformierungen();
        low = std::min(low, P->pX);
        high = std::max(high, P->pX);
        EXPECT_GE(P->Counter, 1);
        EXPECT_LE(P->Counter, 99);
    }
    // 99 steps from 0 end at phase 99. The next one goes to 1 and not to 0, so 0 is found only
    // before the first step.
    EXPECT_EQ(P->Counter, 99);
    Plattformierungen();
    EXPECT_EQ(P->Counter, 1);
    EXPECT_EQ(low, 0);
    // Halving 5 as an integer gives centre 2 and radius 2, so the path runs from 0 to 4.
    EXPECT_EQ(high, 4);  // hx 2: 5 is never reached
}

TEST_F(Game, RestingPlatformWaitsForItsSwitch) {
    MakeLevel();
    PPlat P = AddPlat(C_LR, 100, 200, 0, 0);
    // 500 is off the path from 100 to 200, so any movement would show. Once switched on, the
    // platform goes straight to its place on the path: 150 + 50 * 0.0628, about 153.
    P->pX = 500;
    for (int frame = 0; frame < 3; ++frame) Plattformierungen();
    EXPECT_EQ(P->pX, 500);
    EXPECT_EQ(P->Counter, 0);
    P->AnAus = true;
    Plattformierungen();
    EXPECT_EQ(P->pX, N(150 + 50 * std::sin(0.0628)));
}

TEST_F(Game, HeroOnAPlatformIsCarriedByExactlyItsMovement) {
    MakeLevel();
    SchalterImage[3] = MakeCel(48, 12, 3);
    PPlat P = AddPlat(C_LoRu, 100, 300, 100, 300);
    P->AnAus = true;
    P->Counter = 10;
    // The platform does not stand where phase 10 would put it, so the step is a long one, from x
    // 200 to about 264. The hero has to be moved by the real difference and not by the path's
    // usual step.
    P->pX = 200;
    P->pY = 200;
    Held->pX = 210;
    Held->pY = 194;
    Plattformierungen();
    EXPECT_EQ(Held->pX, 210 + P->pX - 200);
    EXPECT_EQ(Held->pY, 194 + P->pY - 200);
    EXPECT_EQ(Held->pY, P->pY - 6);  // still on its top edge

    Held->pY = Integer(P->pY - 7);  // one pixel above: not carried
    const Integer x = Held->pX, y = Held->pY;
    Plattformierungen();
    EXPECT_EQ(Held->pX, x);
    EXPECT_EQ(Held->pY, y);
}

TEST_F(Game, PlatformAndSwitchAreDrawnBeforeTheMove) {
    MakeLevel();
    SchalterImage[1] = MakeCel(16, 16, 41);
    SchalterImage[2] = MakeCel(16, 16, 42);
    SchalterImage[3] = MakeCel(48, 12, 43);
    PPlat P = AddPlat(C_LR, 0, 200, 0, 0);
    P->pX = 100;
    P->pY = 100;
    P->SchalterX = 40;
    P->SchalterY = 40;
    const Byte* screen = platform::screen();
    Plattformierungen();
    // Level position 100 is drawn at 116, as the drawing buffer has a margin of 16; from there
    // half the picture's size, 24 and 6, leads to its upper left pixel.
    EXPECT_EQ(screen[(116 - 6) * 320 + 116 - 24], 43);
    EXPECT_EQ(screen[(56 - 8) * 320 + 56 - 8], 41);
    P->AnAus = true;
    Plattformierungen();
    EXPECT_EQ(screen[(56 - 8) * 320 + 56 - 8], 42);
}

// ---------------------------------------------------------------- signs

TEST_F(Game, BonusesInsideTheBoxAreCollected) {
    MakeLevel();
    // The box reaches less than 16 pixels to either side and from 1 to 47 pixels above the feet;
    // its edges at 16, 0 and -48 do not count.
    struct Case {
        Integer dx, dy;
        bool taken;
    } cases[] = {{15, -10, true},   {-15, -47, true}, {16, -10, false},
                 {-16, -10, false}, {0, 0, false},    {0, -48, false}};
    for (const Case& c : cases) {
        Held->Punkte1 = 0;
        AddSign(C_Bonus_Sign, Integer(Held->pX + c.dx), Integer(Held->pY + c.dy));
        Schildbuerger();
        EXPECT_EQ(Held->Punkte1, c.taken ? 10 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(Count(PSign{}), c.taken ? 0 : 1);
        // A collected bonus has left the list by itself, so only a sign that stayed is removed
        // here.
        if (!c.taken) Sign_List_Kill(1);
    }
}

TEST_F(Game, TwoBonusesAtOnePlaceAddTwenty) {
    MakeLevel();
    // The bonuses are neighbours in the list with info signs around them. Both must be found in
    // one pass although the first is taken out of the list during it.
    AddSign(C_Info_Sign, Held->pX, Integer(Held->pY - 10));
    AddSign(C_Bonus_Sign, Held->pX, Integer(Held->pY - 10));
    AddSign(C_Bonus_Sign, Held->pX, Integer(Held->pY - 10));
    AddSign(C_Info_Sign, Held->pX, Integer(Held->pY - 10));
    Schildbuerger();
    EXPECT_EQ(Held->Punkte1, 20);
    EXPECT_EQ(Count(PSign{}), 2);  // the info signs stay
}

TEST_F(Game, SignsSwayByTheirMotion) {
    MakeLevel();
    Held->pY = 2000;  // far away
    Counter = 8;      // sin 1.6 * 5 = 5.0, cos 1.6 * 5 = -0.15
    struct Case {
        Word Flags;
        int dx, dy;
        bool drawn;
    } cases[] = {{0, 0, 0, true}, {CReLi, 5, 0, true}, {CHoRu, 0, 0, true}, {CKreis, 5, 0, true}, {3, 0, 0, false}};
    const Byte* screen = platform::screen();
    for (const Case& c : cases) {
        // The picture of the case before would otherwise stay and spoil the count of pixels.
        std::memset(platform::screen(), 0, 64000);
        PSign S = AddSign(C_Info_Sign, 100, 100, c.Flags);
        S->EditPic = MakeCel(2, 2, 77);
        Schildbuerger();
        // The 2 x 2 picture is centred on the sign, so its upper left pixel is one left of and
        // above 116 plus the sway. Four pixels in all mean that it was drawn whole and once.
        const int x = 100 + c.dx + 16 - 1, y = 100 + c.dy + 16 - 1;
        EXPECT_EQ(screen[y * 320 + x] == 77, c.drawn) << c.Flags;
        EXPECT_EQ(std::count(screen, screen + 64000, 77), c.drawn ? 4 : 0) << c.Flags;
        Sign_List_Kill(1);
    }
    Counter = 16;  // cos 3.2 * 5 = -4.99: up and down
    PSign S = AddSign(C_Info_Sign, 100, 100, CHoRu);
    S->EditPic = MakeCel(2, 2, 78);
    Schildbuerger();
    EXPECT_EQ(screen[(100 - 5 + 15) * 320 + 115], 78);
}

TEST_F(Game, BonusSignsSpinThroughTheCoinPictures) {
    MakeLevel();
    Held->pY = 2000;
    for (int n = 1; n <= 5; ++n) GeldImage[n] = MakeCel(2, 2, Byte(60 + n));
    AddSign(C_Bonus_Sign, 100, 100);
    const Byte* screen = platform::screen();
    // Picture Counter % 5 + 1 is shown: 10 gives picture 1 in colour 61, 14 gives picture 5.
    for (Counter = 10; Counter < 15; ++Counter) {
        Schildbuerger();
        EXPECT_EQ(screen[115 * 320 + 115], 60 + Counter % 5 + 1);
    }
}

// ---------------------------------------------------------------- creatures

TEST_F(Game, TrapFallsOnceTheHeroPassesBeneath) {
    MakeLevel();
    Held->pX = 200;
    Held->pY = 300;
    // The trap has to hang above the hero and less than 16 pixels to his side: 215 is 15 away and
    // falls, 216 does not. At the same height or below him it stays.
    struct Case {
        Integer pX, pY;
        bool set;
    } cases[] = {{200, 300, false}, {200, 290, true}, {216, 100, false},
                 {184, 100, false}, {215, 100, true}, {200, 400, false}};
    for (const Case& c : cases) {
        PWesen W = AddWesen(G_NiveauGag, c.pX, c.pY);
        WesenTliches();
        EXPECT_EQ((W->Flags & GFallen) != 0, c.set) << c.pX << "," << c.pY;
        Wesen_List_Kill(1);
    }
}

TEST_F(Game, FallingTrapSpeedsUpOnOddFramesToEightAndIsRemovedBelowTheLevel) {
    MakeLevel(64, 32);
    PWesen W = AddWesen(G_NiveauGag, 200, 100);
    W->Flags = GFallen;
    W->EditPic = MakeCel(4, 4, 9);
    std::vector<int> speeds;
    for (Counter = 1; Counter <= 20; ++Counter) {
        WesenTliches();
        speeds.push_back(W->vY);
    }
    // These speeds add up to 72 + 4 * 8 = 104, so the trap is at y 204 when the second loop
    // starts.
    EXPECT_EQ(speeds, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8, 8, 8, 8}));
    // Counter is no longer advanced here, which changes nothing, as the speed has reached its
    // limit of 8. After 38 frames the trap is at 508, still inside the level.
    int frames = 0;
    for (; frames < 100 && Count(PWesen{}) == 1; ++frames) WesenTliches();
    EXPECT_EQ(frames, 39);  // from 204 by 8 a frame: removed at 516, past 512
}

TEST_F(Game, WalkersTurnAtLedgesAndWalls) {
    PEbene E = MakeLevel();
    Fill(*E, 0, 20, 63, 20, 0);
    Fill(*E, 10, 20, 20, 20, Ground);             // a ledge from x 160 to 335
    Fill(*E, 12, 19, 12, 19, Ground);             // a wall at x 192..207
    PWesen right = AddWesen(G_Hai, 318, 319, 2);  // x + 16 = 334: still on the ledge
    WesenTliches();
    EXPECT_EQ(right->R, 2);
    EXPECT_EQ(right->pX, 320);
    WesenTliches();  // x + 16 = 336: nothing below: turns
    EXPECT_EQ(right->R, 1);
    // The turn and the first step back happen in the same frame: 320 - 2 = 318.
    EXPECT_EQ(right->pX, 318);

    PWesen wall = AddWesen(G_4711, 226, 319, 1);  // x - 16 = 210: clear of the wall
    // The walker from the ledge is first in the list and goes; the new one behind it stays.
    Wesen_List_Kill(1);
    WesenTliches();
    EXPECT_EQ(wall->pX, 224);
    WesenTliches();
    EXPECT_EQ(wall->R, 1);
    WesenTliches();  // x - 16 = 206: the wall
    EXPECT_EQ(wall->R, 2);
    EXPECT_EQ(wall->pX, 224);

    // With no ground on either side the creature turns in each frame and swings between two
    // places.
    PWesen air = AddWesen(G_Hai, 600, 100, 1);
    std::vector<int> xs;
    for (int frame = 0; frame < 4; ++frame) {
        WesenTliches();
        xs.push_back(air->pX);
    }
    EXPECT_EQ(xs, (std::vector<int>{602, 600, 602, 600}));
}

TEST_F(Game, WalkerFramesAdvanceEveryThirdFrame) {
    MakeLevel();
    for (int n = 1; n <= 6; ++n) HaiImage[2][n] = MakeCel(2, 2, Byte(20 + n));
    PWesen W = AddWesen(G_Hai, 100, 100, 7);  // facing taken as left, then turned in mid-air
    W->Counter = 0;                           // as stored by the editor
    const Byte* screen = platform::screen();
    Counter = 3;
    WesenTliches();  // 3 mod 3 = 0: no advance yet, frame 1 shown
    EXPECT_EQ(W->R, 2);
    EXPECT_EQ(W->Counter, 0);
    // The creature has already stepped to x 102. Its picture is centred there and stands with its
    // lower edge at pY, hence minus 1 across and minus 2 down.
    EXPECT_EQ(screen[(100 + 16 - 2) * 320 + 102 + 16 - 1], 21);
    std::vector<int> frames;
    // The picture moves on when Counter mod 3 is 1: at 4 from 0 to 1, at 7 to 2, and after 6 it
    // returns to 1.
    for (Counter = 4; Counter < 4 + 3 * 7; ++Counter) {
        WesenTliches();
        frames.push_back(W->Counter);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 1, 1, 1}));
}

TEST_F(Game, CashSuccerBobsOverThirtyTwoFrames) {
    MakeLevel();
    PWesen W = AddWesen(G_CashSuccer, 100, 150);
    W->EditPic = MakeCel(2, 2, 55);
    const Byte* screen = platform::screen();
    std::vector<int> tops;
    // The range crosses a multiple of 32: at 31 the creature is at its highest, at 32 it is back
    // at the bottom.
    for (Counter = 30; Counter < 35; ++Counter) {
        std::memset(platform::screen(), 0, 64000);
        WesenTliches();
        tops.push_back(TopRowOf(screen, 116, 55));
    }
    // The picture's top: 150 + 16 - 2 - (Counter mod 32).
    EXPECT_EQ(tops, (std::vector<int>{134, 133, 164, 163, 162}));
}

TEST_F(Game, OtherCreatureKindsAreIgnored) {
    MakeLevel();
    PWesen W = AddWesen(9, 100, 100);
    // The falling flag and a picture are both set, so a step that treated this kind like a known
    // one would move it or draw it.
    W->Flags = GFallen;
    W->EditPic = MakeCel(2, 2, 66);
    WesenTliches();
    EXPECT_EQ(W->pY, 100);
    EXPECT_EQ(std::count(platform::screen(), platform::screen() + 64000, 66), 0);
}

// ---------------------------------------------------------------- whole games

class Games : public Game {
protected:
    // A level file with a bonus right at the hero's hands.
    void WriteLevel(const std::string& Name, bool WithHero = true) {
        MakeLevel();
        // 20 pixels above the feet is inside the collecting box, so the first frame of a game
        // takes the bonus and adds 10.
        AddSign(C_Bonus_Sign, Held->pX, Integer(Held->pY - 20));
        if (!WithHero) DisposeRecord(Held);
        ASSERT_TRUE(Write_Level(Name).ok);
        Game_Kill_Level();
        // Level and hero are both released, so that Play starts from the file alone and not from
        // what is left in memory.
        DisposeRecord(Held);
    }

    static std::vector<std::string> LogMessages() {
        std::ifstream in("logbuch.dat", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // The file is read as binary, so the carriage return of each line is still there and
            // has to be cut off before comparing.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.substr(line.find(": ") + 2));
        }
        return lines;
    }
};

TEST_F(Games, TwoGamesCarryTheValuesAndTheFrameCounter) {
    WriteLevel("zwei.lvl");
    Integer Geld = 5, Konto = 7, Leben = 3;
    // Escape is held for 40 ms, longer than a frame of 30 ms, so at least one frame sees it down.
    platform::script_append("wait 100\npress Escape\nwait 40\nrelease Escape\n");
    const uint64_t start = platform::ticks_ms();
    ASSERT_TRUE(Play("zwei.lvl", Geld, Konto, Leben).played);
    const Word frames = Counter;
    EXPECT_GE(frames, 4);
    // Every frame 30 ms, not less; after the last one only the poll for typed keys.
    EXPECT_GE(platform::ticks_ms() - start, 30u * frames);
    EXPECT_LT(platform::ticks_ms() - start, 30u * frames + 30u);
    EXPECT_EQ(Geld, 15);
    EXPECT_EQ(Konto, 7);
    EXPECT_EQ(Leben, 3);
    EXPECT_EQ(Level, nullptr);
    ASSERT_NE(Held, nullptr);  // kept for the next game

    platform::script_append("wait 100\npress Escape\nwait 40\nrelease Escape\n");
    ASSERT_TRUE(Play("zwei.lvl", Geld, Konto, Leben).played);
    EXPECT_EQ(Geld, 25);
    // The frame counter is not reset by Play but goes on from the first game.
    EXPECT_GT(Counter, frames + 3);
}

TEST_F(Games, EscapeWithinOneFrameDoesNotEndTheGame) {
    WriteLevel("esc.lvl");
    Integer Geld = 0, Konto = 0, Leben = 3;
    // Key presses and releases at once, so no frame finds Escape down. The game runs on until the
    // script is used up, which ends it with QuitRequest; the 150 ms of waiting make the five
    // frames.
    platform::script_append("wait 50\nkey Escape\nwait 100\nkey Left\n");
    EXPECT_THROW(Play("esc.lvl", Geld, Konto, Leben), platform::QuitRequest);
    EXPECT_GE(Counter, 5);
}

TEST_F(Games, KeysOfTheLastFrameDoNotReachTheStartMenu) {
    WriteLevel("last.lvl");
    Integer Geld = 0, Konto = 0, Leben = 3;
    platform::script_append("wait 100\npress Down\npress Escape\nwait 40\nrelease Escape\nrelease Down\n");
    ASSERT_TRUE(Play("last.lvl", Geld, Konto, Leben).played);
    // Down was typed during the last frame. Play has to empty the key queue before it returns, or
    // the menu would read that key as its own.
    EXPECT_FALSE(platform::key_pressed());
}

TEST_F(Games, LogBookTellsTheStepsOfAGame) {
    WriteLevel("log.lvl");
    // The log may already hold lines from before the game, so only those added after this count
    // are compared.
    const size_t before = LogMessages().size();
    Integer Geld = 0, Konto = 0, Leben = 3;
    platform::script_append("press Escape\nwait 40\nrelease Escape\n");
    ASSERT_TRUE(Play("log.lvl", Geld, Konto, Leben).played);
    const std::vector<std::string> all = LogMessages();
    const std::vector<std::string> game(all.begin() + long(before), all.end());
    EXPECT_EQ(game,
              (std::vector<std::string>{"Lade Level (Play).", "Geladen.", "Lade \"monitor.pic\" (Play).", "Geladen.",
                                        "Lade Gfx (Play).", "Geladen.", "Spielen ... (Play).", "Fertig gespielt.",
                                        "Kille Level (Play).", "Gekillt.", "Kille Gfx (Play).", "Gekillt."}));
}

TEST_F(Games, LevelsThatCannotBePlayedAreRefused) {
    WriteLevel("ohne.lvl", false);
    test::write_file("kaputt.lvl", std::vector<Byte>(1030, 0));
    Integer Geld = 1, Konto = 2, Leben = 3;
    struct Case {
        const char* name;
        const char* note;
    };
    for (const Case& c : {Case{"ohne.lvl", "LEVEL OHNE HELD!"}, Case{"kaputt.lvl", "DAS IST KEINE LEVELDATEI."}}) {
        const PlayResult result = Play(c.name, Geld, Konto, Leben);
        EXPECT_FALSE(result.played) << c.name;
        EXPECT_NE(result.message.find(c.name), std::string::npos) << result.message;
        EXPECT_EQ(result.note, c.note);
        // A level that was loaded and then refused must be released again, like one that could not
        // be read at all.
        EXPECT_EQ(Level, nullptr) << c.name;
    }
    EXPECT_EQ(Geld, 1);
    EXPECT_EQ(Leben, 3);
}

}  // namespace
