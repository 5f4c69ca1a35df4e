/*
 * Builds the lists of a level in memory and takes them down again. Several tests compare free
 * memory with a figure noted before the test body, so a block that was not released shows up as a
 * difference. The helpers hang pixel blocks on the records; a block's handle can still be asked
 * for its size once the record is gone. The lists and the current level are globals, so a test
 * sets up what it needs and ends it itself.
 */
#include "level/level_lists.h"

#include <vector>

#include "gfx/ags.h"
#include "memory/vmm.h"
#include "tests/test_support.h"

namespace {

class LevelListsTest : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        VMM_Init();
        // Taken after VMM_Init, so what the start-up uses is already out of the figure and a test
        // can demand exact equality at its end.
        baseline_ = platform::mem_avail();
    }

    // A cel header with a pixel block, as a loaded picture has.
    static TCel picture() {
        TCel cel = NewCelHeader();
        VMM_GetMem(cel->Image, 100);
        return cel;
    }

    // The position serves as a label: sign_positions reads it back to show which signs are left
    // and in what order.
    static PSign sign(Integer pX) {
        PSign s = NewRecord<TSign>();
        s->pX = pX;
        s->EditPic = picture();
        return s;
    }

    static std::vector<Integer> sign_positions() {
        std::vector<Integer> xs;
        for (PSign s = Sign_List_Anfang->Next; s != Sign_List_Ende; s = s->Next) xs.push_back(s->pX);
        return xs;
    }

    // A 64 x 32 level with one tile set, one layer, one entity of each kind.
    static void build_level() {
        // Has to come first: CellMapBytes takes its size from the current level, here 64 * 32
        // cells of 2 bytes, 4096 in total.
        Start_Level(TLevel{"", "", "", "", 64, 32});
        PPGrafik p = NewRecord<TPGrafik>();
        void* tiles = nullptr;
        GetMem(tiles, PatternBytes);
        p->Grafik = static_cast<Byte*>(tiles);
        Pattern_List_Insert(p);
        PEbene e = NewRecord<TEbene>();
        void* map = nullptr;
        GetMem(map, Word(CellMapBytes()));
        e->Daten = static_cast<Byte*>(map);
        Ebenen_List_Insert(e);
        Sign_List_Insert(sign(1));
        PPlat plat = NewRecord<TPlat>();
        Plat_List_Insert(plat);
        Wesen_List_Insert(NewRecord<TWesen>());
        Wesen_List_Anfang->Next->EditPic = picture();
    }

    int32_t baseline_ = 0;
};

TEST_F(LevelListsTest, InitThenDoneFreesTheTwoSentinels) {
    Sign_List_Init();
    EXPECT_EQ(Sign_List_Anfang->Next, Sign_List_Ende);
    // The end sentinel points to itself, so stepping past the end stays on it instead of reaching
    // a null link.
    EXPECT_EQ(Sign_List_Ende->Next, Sign_List_Ende);
    EXPECT_EQ(Sign_List_Ende->Next->Next, Sign_List_Ende);
    EXPECT_EQ(platform::mem_avail(), baseline_ - 2 * TSignSize);
    Sign_List_Done();
    EXPECT_EQ(platform::mem_avail(), baseline_);
    EXPECT_EQ(Sign_List_Anfang, nullptr);
}

TEST_F(LevelListsTest, InsertAppendsAndKillUnlinksWithPictures) {
    Sign_List_Init();
    for (Integer x : {1, 2, 3}) Sign_List_Insert(sign(x));
    // The handle is copied out first, because the kill frees the cel header it stands in.
    const Word b_pixels = Sign_List_Anfang->Next->Next->EditPic->Image;
    // Positions count from 1 without the sentinel: killing 2 of 1, 2, 3 leaves 1 and 3.
    Sign_List_Kill(2);
    EXPECT_EQ(sign_positions(), (std::vector<Integer>{1, 3}));
    EXPECT_EQ(VMM_Size(b_pixels), 0);
    Sign_List_Kill(2);  // the last one: the next insert appends after 1
    Sign_List_Insert(sign(4));
    EXPECT_EQ(sign_positions(), (std::vector<Integer>{1, 4}));
    Sign_List_Kill(2);
    Sign_List_Kill(1);
    EXPECT_EQ(Sign_List_Anfang->Next, Sign_List_Ende);
    Sign_List_Insert(sign(5));
    EXPECT_EQ(sign_positions(), (std::vector<Integer>{5}));
    EXPECT_EQ(Sign_List_Anfang->Next->Next, Sign_List_Ende);
    Sign_List_Done();
    EXPECT_EQ(platform::mem_avail(), baseline_);
}

TEST_F(LevelListsTest, PlatformKillReleasesOnlyItsOwnPictures) {
    Plat_List_Init();
    for (int i = 0; i < 2; ++i) {
        PPlat p = NewRecord<TPlat>();
        p->SchalterPic = picture();
        p->EditPic = picture();
        Plat_List_Insert(p);
    }
    PPlat first = Plat_List_Anfang->Next;
    const Word switch_pixels = first->Next->SchalterPic->Image;
    const Word plat_pixels = first->Next->EditPic->Image;
    Plat_List_Kill(2);
    EXPECT_EQ(VMM_Size(switch_pixels), 0);
    EXPECT_EQ(VMM_Size(plat_pixels), 0);
    EXPECT_EQ(VMM_Size(first->SchalterPic->Image), 100);
    EXPECT_EQ(VMM_Size(first->EditPic->Image), 100);
    EXPECT_EQ(first->Next, Plat_List_Ende);
    Plat_List_Done();
    EXPECT_EQ(platform::mem_avail(), baseline_);
}

TEST_F(LevelListsTest, GameKillLevelKeepsTheHeroEditorKillReleasesIt) {
    Held = NewRecord<THeld>();
    Held->EditPic = picture();
    const PHeld hero = Held;
    // Measured with the hero in place: Game_Kill_Level has to return to this figure, Kill_Level to
    // the baseline without him.
    const int32_t with_hero = platform::mem_avail();
    build_level();
    Game_Kill_Level();
    EXPECT_EQ(Level, nullptr);
    EXPECT_EQ(Held, hero);
    EXPECT_EQ(platform::mem_avail(), with_hero);

    build_level();
    Level_Da = Level_Geaendert = true;
    Kill_Level();
    EXPECT_EQ(Held, nullptr);
    EXPECT_FALSE(Level_Da);
    EXPECT_FALSE(Level_Geaendert);
    EXPECT_EQ(platform::mem_avail(), baseline_);
}

TEST_F(LevelListsTest, CellsOutsideTheMapReadEmptyAndIgnoreWrites) {
    build_level();
    TEbene& e = *Ebenen_List_Anfang->Next;
    SetCellTile(e, 63, 31, 7);
    // Byte 2 * (31 * 64 + 63) + 1 = 4095 is the last of the map and the cell's second byte.
    // CellTile must still give 7, from the first.
    e.Daten[2 * (31 * 64 + 63) + 1] = 0x55;
    EXPECT_EQ(CellTile(e, 63, 31), 7);
    EXPECT_EQ(e.Daten[2 * (31 * 64 + 63) + 1], 0x55);
    // Column 64 of row 0 would fall on column 0 of row 1 if the index were computed unchecked, and
    // row 32 begins just behind the map.
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {64, 0}, {0, 32}, {100000, 100000}}) {
        SetCellTile(e, c, r, 9);
        EXPECT_EQ(CellTile(e, c, r), 0) << c << "," << r;
    }
    Game_Kill_Level();
}

TEST_F(LevelListsTest, LevelSizeLimits) {
    struct Case {
        Word dX, dY;
        bool valid;
        Longint map_bytes;
    };
    // 181 * 181 * 2 = 65522 fits a 16-bit size, 182 * 181 * 2 = 65884 does not.
    for (const Case& c : {Case{64, 32, true, 4096}, Case{181, 181, true, 65522}, Case{182, 181, false, 65884},
                          Case{0, 32, false, 0}, Case{65535, 65535, false, 0}}) {
        EXPECT_EQ(LevelSizeValid(c.dX, c.dY), c.valid) << c.dX << " x " << c.dY;
        if (!c.valid) continue;
        TLevel header;
        header.dX = c.dX;
        header.dY = c.dY;
        Level = &header;
        EXPECT_EQ(CellMapBytes(), c.map_bytes);
        // header ends with this turn of the loop, so the global must not keep its address.
        Level = nullptr;
    }
}

TEST_F(LevelListsTest, LogLineLayout) {
    // The number is right-aligned in ten places: six more blanks before 1234, none before
    // 1234567890.
    EXPECT_EQ(LogLine(1234, "Geladen."), "Mem       1234: Geladen.");
    EXPECT_EQ(LogLine(1234567890, "x"), "Mem 1234567890: x");
}

TEST_F(LevelListsTest, StartUpLogsAndTakesTheScratchScreen) {
    test::write_file("logbuch.dat", {'a', '\r', '\n'});
    CSignChunk = 0;
    // Read before the call: the first log line gives the memory free before the 64000 bytes are
    // taken, the second what is left after.
    const int32_t before = platform::mem_avail();
    Tak_Typs_Init();
    EXPECT_EQ(VMM_Size(PSchmier), 64000);
    EXPECT_EQ(CSignChunk, 3);
    const std::vector<Byte> book = test::read_file("logbuch.dat");
    EXPECT_EQ(std::string(book.begin(), book.end()), "a\r\n" + LogLine(before, "Hole Schmierbildschirm (Types).") +
                                                         "\r\n" + LogLine(platform::mem_avail(), "Geholt.") + "\r\n");
}

}  // namespace
