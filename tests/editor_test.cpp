// The editor's main menu and the life of its level: new, load, save, rename,
// leave, the questions on the way, the rescue file on a forced quit, and the
// recovery copy.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <tuple>

#include "level/level_file.h"
#include "tests/editor_support.h"

namespace {

namespace fs = std::filesystem;
using namespace Tak_Edit;

// The main menu's items, reached from its first item.
const std::string NeuerLevel = "key Return";
const std::string LevelLaden = "key Down\nkey Return";
const std::string LevelSpeichern = "key Down\nkey Down\nkey Return";
const std::string LevelEditieren = "key Down\nkey Down\nkey Down\nkey Return";
const std::string LevelnameAendern = "key Up\nkey Up\nkey Return";
const std::string Beenden = "key Up\nkey Return";
// Question menus and the level data dialog.
const std::string Ja = "key Return";
const std::string Nein = "key Down\nkey Return";
const std::string Fertig = "key Up\nkey Return";

class EditorLevel : public test::Editor {
protected:
    // A level in memory as "LEVEL LADEN" would leave it, changed or not.
    static void OpenLevel(const std::string& Name, bool Geaendert) {
        MakeLevel(20, 12);
        Level->Name = Name;
        AddTiles("tiles.dat");
        AddLayer();
        SetCellTile(*Ebenen_List_Anfang->Next, 3, 4, 77);
        Level_Geaendert = Geaendert;
    }

    static bool Exists(const std::string& Name) { return fs::exists(Name); }
};

TEST_F(EditorLevel, NotesWithoutALevelAndLeavesAtOnce) {
    // "LEVEL EDITIEREN" and "LEVEL SPEICHERN" without a level: a note and one key each.
    Script(LevelEditieren + "\nkey Space\n" + LevelSpeichern + "\nkey Space\n" + Beenden);
    Edit();
    EXPECT_FALSE(Level_Da);
    EXPECT_FALSE(Exists("noname.lvl"));
}

TEST_F(EditorLevel, NewLevelShowsItsDefaultsAndTakesAnEmptyName) {
    platform::set_clock({1995, 6, 15, 4, 12, 5, 0, 0});
    Script(Fertig);
    New_Level();
    ASSERT_TRUE(Level_Da);
    EXPECT_TRUE(Level_Geaendert);
    EXPECT_EQ(Level->Name, "noname.lvl");
    EXPECT_EQ(Level->Ersteller, "Mr. NoName");
    EXPECT_EQ(Level->Datum, "Donnersta, 15.6.1995 12:5 Uhr");
    EXPECT_EQ(Level->Kommentar, "keiner");
    EXPECT_EQ(Level->dX, 64);
    EXPECT_EQ(Level->dY, 32);
    EXPECT_EQ(Held, nullptr);
    EXPECT_EQ(Ebenen_List_Anfang->Next, Ebenen_List_Ende);

    // A changed level is asked about first; "NEIN" discards it.
    Script(Nein + "\nkey Return\nkey Return\n" + Fertig);
    New_Level();
    EXPECT_EQ(Level->Name, "");
    EXPECT_FALSE(Exists("noname.lvl"));
}

TEST_F(EditorLevel, LevelDataDialogStoresWhatIsTyped) {
    // Items 2 to 6, each typed; dY 999 makes 999 x 999 cells and is refused.
    Script(
        "key Down\nkey Return\ntype Anna\nkey Return\n"
        "key Down\nkey Down\nkey Return\ntype 1.2.97\nkey Return\n"
        "key Down\nkey Down\nkey Down\nkey Return\ntype hallo welt\nkey Return\n"
        "key Down\nkey Down\nkey Down\nkey Down\nkey Return\ntype 999\nkey Return\n"
        "key Up\nkey Up\nkey Return\ntype 999\nkey Return\nkey Space\n" +
        Fertig);
    New_Level();
    EXPECT_EQ(Level->Ersteller, "Anna");
    EXPECT_EQ(Level->Datum, "1.2.97");
    EXPECT_EQ(Level->Kommentar, "hallo welt");
    EXPECT_EQ(Level->dX, 999);
    EXPECT_EQ(Level->dY, 32);
}

TEST_F(EditorLevel, DateStringNamesTheDayWithNineLettersAtMost) {
    const struct {
        platform::DateTime t;
        const char* text;
    } cases[] = {
        {{1995, 6, 15, 4, 12, 5, 30, 0}, "Donnersta, 15.6.1995 12:5 Uhr"},
        {{2026, 12, 20, 0, 0, 0, 0, 0}, "Sonntag, 20.12.2026 0:0 Uhr"},
        {{2026, 12, 19, 6, 23, 59, 0, 0}, "Samstag, 19.12.2026 23:59 Uhr"},
    };
    for (const auto& c : cases) {
        platform::set_clock(c.t);
        EXPECT_EQ(DateString(), c.text);
    }
}

TEST_F(EditorLevel, LeavingAsksOnlyAboutAChangedLevel) {
    OpenLevel("lauf.lvl", false);
    ASSERT_TRUE(Write_Level("lauf.lvl").ok);
    Kill_Level();
    const std::string Laden = LevelLaden + "\ntype lauf.lvl\nkey Return\n";
    // Entering the editing loop and leaving it at once counts as a change.
    const std::string Editieren = LevelEditieren + "\nkey Space\nkey Up\nkey Return\n";
    const std::string Umbenennen = LevelnameAendern + "\ntype neu.lvl\nkey Return\n";
    struct Case {
        std::string before_leaving;
        std::string answers;  // after "BEENDEN"
        bool saved;
    } const cases[] = {
        {"", "", false},
        {Laden, "", false},
        {Laden + Editieren + Umbenennen, Nein, false},
        {Laden + Editieren + Umbenennen, Ja, true},
        {NeuerLevel + "\n" + Fertig + "\n" + Umbenennen, Ja, true},
    };
    for (const Case& c : cases) {
        fs::remove("neu.lvl");
        Script(c.before_leaving + Beenden + (c.answers.empty() ? "" : "\n" + c.answers));
        Edit();
        EXPECT_FALSE(Level_Da);
        EXPECT_EQ(Held, nullptr);
        EXPECT_EQ(Exists("neu.lvl"), c.saved) << c.before_leaving << c.answers;
    }
}

TEST_F(EditorLevel, SavingAsksBeforeOverwriting) {
    test::write_file("alt.lvl", {1, 2, 3});
    OpenLevel("alt.lvl", true);
    Script(Nein);
    Save_Level();
    EXPECT_EQ(test::read_file("alt.lvl"), std::vector<Byte>({1, 2, 3}));
    EXPECT_TRUE(Level_Geaendert);

    Script(Ja);
    Save_Level();
    EXPECT_FALSE(Level_Geaendert);
    ASSERT_GT(test::read_file("alt.lvl").size(), 3u);

    // A new name saves a new file and leaves the old one.
    const std::vector<Byte> old_file = test::read_file("alt.lvl");
    Script("type neu.lvl\nkey Return");
    Change_Level_Name();
    EXPECT_FALSE(Level_Geaendert);
    Save_Level();
    EXPECT_EQ(test::read_file("alt.lvl"), old_file);
    Kill_Level();
    ASSERT_TRUE(Read_Level_For_Editor("neu.lvl").ok);
    EXPECT_EQ(Level->Name, "neu.lvl");
}

TEST_F(EditorLevel, AFailedSaveKeepsTheLevelAndTheOldFile) {
    const std::vector<Byte> old_file(100, 9);
    test::write_file("voll.lvl", old_file);
    OpenLevel("voll.lvl", true);

    // A full disk: "NEUER LEVEL", save the old one ("JA", overwrite "JA"), the
    // note, and the old level stays open.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    Script(Ja + "\n" + Ja + "\nkey Space");
    New_Level();
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(test::read_file("voll.lvl"), old_file);
    ASSERT_TRUE(Level_Da);
    EXPECT_TRUE(Level_Geaendert);
    EXPECT_EQ(Level->Name, "voll.lvl");
    EXPECT_EQ(CellTile(*Ebenen_List_Anfang->Next, 3, 4), 77);

    // A name that is no plain file name writes nothing.
    for (const char* name : {"../voll.lvl", ""}) {
        Level->Name = name;
        Script("key Space");
        Save_Level();
        EXPECT_TRUE(Level_Geaendert);
    }
    EXPECT_EQ(test::read_file("voll.lvl"), old_file);

    // A write-protected file is kept (overwrite "JA", the note says why).
    Level->Name = "voll.lvl";
    ASSERT_EQ(chmod("voll.lvl", 0444), 0);
    Script(Ja + "\nkey Space");
    Save_Level();
    EXPECT_TRUE(Level_Geaendert);
    EXPECT_EQ(test::read_file("voll.lvl"), old_file);
    EXPECT_NE(test::read_text("logbuch.dat").find("voll.lvl ist schreibgesch"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>({"lib.pic", "voll.lvl"}), [] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename() != "logbuch.dat") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }());
}

TEST_F(EditorLevel, LoadingAsksUntilAFileExistsAndRefusesADamagedOne) {
    OpenLevel("gut.lvl", false);
    ASSERT_TRUE(Write_Level("gut.lvl").ok);
    Kill_Level();
    test::write_file("kaputt.lvl", {1, 2, 3});
    fs::create_directory("ordner.lvl");

    // No match for the pattern, a directory, a path: asked again each time.
    Script(
        "type nix*.lvl\nkey Return\nkey Space\nkey Space\n"
        "type ordner.lvl\nkey Return\nkey Space\n"
        "type ..\nkey Return\nkey Space\n"
        "type gut.lvl\nkey Return");
    Load_Level();
    ASSERT_TRUE(Level_Da);
    EXPECT_FALSE(Level_Geaendert);
    EXPECT_EQ(Level->Name, "gut.lvl");
    EXPECT_EQ(CellTile(*Ebenen_List_Anfang->Next, 3, 4), 77);

    Script("type kaputt.lvl\nkey Return\nkey Space");
    Load_Level();
    EXPECT_FALSE(Level_Da);
    EXPECT_EQ(Level, nullptr);
}

TEST_F(EditorLevel, AForcedQuitWritesAChangedLevelToANewRescueFile) {
    OpenLevel("gerettet.lvl", false);
    ASSERT_TRUE(Write_Level("gerettet.lvl").ok);
    Kill_Level();
    test::write_file("rett0001.lvl", {1});
    // The script ends inside the editing loop: the next read asks to quit.
    platform::script_append(LevelLaden + "\ntype gerettet.lvl\nkey Return\n" + LevelEditieren +
                            "\nwait 1000\nkey Right");
    EXPECT_THROW(Edit(), platform::QuitRequest);
    EXPECT_EQ(test::read_file("rett0001.lvl"), std::vector<Byte>{1});
    ASSERT_TRUE(Exists("rett0002.lvl"));
    Kill_Level();
    ASSERT_TRUE(Read_Level_For_Editor("rett0002.lvl").ok);
    EXPECT_EQ(Level->Name, "gerettet.lvl");
    EXPECT_EQ(CellTile(*Ebenen_List_Anfang->Next, 3, 4), 77);
}

// ---------------------------------------------------------------- recovery copy

// A box waiting for the key of its moment.
void WaitInABox() { OutBoxKey("HINWEIS:", "WARTEN"); }

// Painting a cell (entering the editing loop is a change already) and leaving.
const std::string PaintAndLeave = "key Return\n" + test::editor_keys::LeavePattern;

// Written RecoveryDelayMs after the first change the copy lacks, while the
// editor waits for a key; not before, and not again without a change.
TEST_F(EditorLevel, TheRecoveryCopyFollowsTheChangesThirtySecondsLate) {
    OpenLevel("gut.lvl", false);
    Begin_Recovery();
    // Reads at 60 s, 89.999 s, 90 s, 150 s, 179.999 s and 180 s.
    Script("wait 60000\nkey Space\n" + PaintAndLeave +
           "wait 29999\nkey Space\nwait 1\nkey Space\n"
           "wait 60000\nkey Space\n" +
           test::editor_keys::LeavePattern + "wait 29999\nkey Space\nwait 1\nkey Space");
    WaitInABox();  // a minute without a change
    EXPECT_FALSE(Exists(RecoveryName));
    Edit_Level();  // painted at 60 s
    WaitInABox();
    EXPECT_FALSE(Exists(RecoveryName));
    WaitInABox();
    EXPECT_EQ(platform::ticks_ms(), 90000u);
    ASSERT_TRUE(Exists(RecoveryName));
    EXPECT_TRUE(Level_Geaendert);
    const std::vector<Byte> copy = test::read_file(RecoveryName);
    ASSERT_TRUE(Write_Level("vergleich.lvl").ok);
    EXPECT_EQ(test::read_file("vergleich.lvl"), copy);
    Level_Geaendert = true;

    fs::remove(RecoveryName);
    WaitInABox();  // a minute without a change
    EXPECT_FALSE(Exists(RecoveryName));
    Edit_Level();  // a change at 150 s
    WaitInABox();
    EXPECT_FALSE(Exists(RecoveryName));
    WaitInABox();
    EXPECT_TRUE(Exists(RecoveryName));
}

// The machine knows of unsaved work (the page asks before it is left) only
// while the editor runs with a changed level.
TEST_F(EditorLevel, UnsavedWorkIsAChangedLevelWhileTheEditorRuns) {
    OpenLevel("gut.lvl", true);
    EXPECT_FALSE(platform::unsaved_work());
    Begin_Recovery();
    EXPECT_TRUE(platform::unsaved_work());
    Level_Geaendert = false;
    EXPECT_FALSE(platform::unsaved_work());
    Level_Geaendert = true;
    End_Recovery();
    EXPECT_FALSE(platform::unsaved_work());
}

// Saving the level, a new level and loading one end the copy; leaving the
// editor too (see below).
TEST_F(EditorLevel, SavingANewLevelAndLoadingRemoveTheCopy) {
    OpenLevel("gut.lvl", false);
    ASSERT_TRUE(Write_Level("gut.lvl").ok);
    const struct {
        const char* what;
        std::string answers;
        void (*action)();
    } cases[] = {
        {"LEVEL SPEICHERN", Ja, Save_Level},
        {"LEVEL LADEN", Nein + "\ntype gut.lvl\nkey Return", Load_Level},
        {"NEUER LEVEL", Nein + "\n" + Fertig, New_Level},
    };
    Begin_Recovery();
    for (const auto& c : cases) {
        Script(test::editor_keys::LeavePattern + "wait 30000\nkey Space\n" + c.answers);
        Edit_Level();
        WaitInABox();
        ASSERT_TRUE(Exists(RecoveryName)) << c.what;
        c.action();
        EXPECT_FALSE(Exists(RecoveryName)) << c.what;
    }
}

// At its start the editor offers a copy: "JA" opens it as a changed level
// (saved under its own name, or rescued on a quit), "NEIN" keeps it.
TEST_F(EditorLevel, TheEditorOffersTheCopyAtItsStart) {
    OpenLevel("gut.lvl", true);
    ASSERT_TRUE(Write_Level(RecoveryName).ok);
    Kill_Level();
    const std::vector<Byte> copy = test::read_file(RecoveryName);
    const struct {
        const char* what;
        std::string keys;  // after the note
        bool kept;
        const char* holder;  // the file that then holds the level
    } cases[] = {
        {"NEIN", Nein + "\n" + Beenden, true, ""},
        {"JA, saved", Ja + "\n" + LevelSpeichern + "\n" + Beenden, false, "gut.lvl"},
        {"JA, left unsaved", Ja + "\n" + Beenden + "\n" + Nein, false, ""},
        {"JA, a quit", Ja + "\nwait 10\nbutton none", false, "rett0001.lvl"},  // the main menu's read quits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("gut.lvl");
        test::write_file(RecoveryName, copy);
        const bool quits = c.holder == std::string("rett0001.lvl");
        if (quits) {
            platform::script_append("key Space\n" + c.keys);
            EXPECT_THROW(Edit(), platform::QuitRequest);
            Kill_Level();
        } else {
            Script("key Space\n" + c.keys);
            Edit();
        }
        EXPECT_EQ(Exists(RecoveryName), c.kept);
        if (c.kept) {
            EXPECT_EQ(test::read_file(RecoveryName), copy);
        }
        if (*c.holder == 0) continue;
        ASSERT_TRUE(Read_Level_For_Editor(c.holder).ok);
        EXPECT_EQ(Level->Name, "gut.lvl");
        EXPECT_EQ(CellTile(*Ebenen_List_Anfang->Next, 3, 4), 77);
        Kill_Level();
    }
}

// A damaged copy gets the failure box and stays; a copy not taken goes to a
// rescue file before this run's copy takes its place.
TEST_F(EditorLevel, ACopyNotTakenIsKept) {
    test::write_file(RecoveryName, {1, 2, 3});
    Script("key Space\n" + Beenden);
    Edit();
    EXPECT_EQ(test::read_file(RecoveryName), std::vector<Byte>({1, 2, 3}));

    Script("key Space\n" + NeuerLevel + "\n" + Fertig + "\nwait 30100\n" + Beenden + "\n" + Nein);
    Edit();
    EXPECT_EQ(test::read_file("rett0001.lvl"), std::vector<Byte>({1, 2, 3}));
    EXPECT_FALSE(Exists(RecoveryName));
}

// "bau.lvl" of the data set was built through the editor's menus, dialogs and
// mouse by docs/bau.script; it reads back with every value typed there.
TEST_F(EditorLevel, TheLevelBuiltInTheEditorHoldsWhatWasEntered) {
    for (const char* name : {"bau.lvl", "held.cel", "plat_e.cel", "schalter.cel", "sky.dat", "ground.dat"})
        fs::copy(fs::path(LUMA_DATA_DIR) / name, name);
    ASSERT_TRUE(Read_Level_For_Editor("bau.lvl").ok);
    EXPECT_EQ(Level->Name, "bau.lvl");
    EXPECT_EQ(Level->Ersteller, "Werkstatt");
    EXPECT_EQ(Level->Kommentar, "im Editor gebaut");
    EXPECT_EQ(Level->dX, 40);
    EXPECT_EQ(Level->dY, 12);

    // The tile sets hold their files' tiles.
    const PPGrafik Sky = Pattern_List_Anfang->Next, Ground = Sky->Next;
    ASSERT_EQ(Ground->Next, Pattern_List_Ende);
    EXPECT_EQ(Sky->Name, "sky.dat");
    EXPECT_EQ(Ground->Name, "ground.dat");
    EXPECT_EQ(std::vector<Byte>(Ground->Grafik, Ground->Grafik + PatternBytes), test::read_file("ground.dat"));

    // The sky: the picker's whole grid pasted at columns 0 and 20.
    const PEbene Himmel = Ebenen_List_Anfang->Next, Boden = Himmel->Next;
    ASSERT_EQ(Boden->Next, Ebenen_List_Ende);
    EXPECT_EQ(Himmel->EbenenName, "himmel");
    EXPECT_EQ(Himmel->PatternName, "sky.dat");
    EXPECT_EQ(Himmel->Flags, CSolid | CDraw | CBack);
    EXPECT_EQ(Himmel->GranX, 2);
    EXPECT_EQ(Himmel->GranY, 2);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 40; ++c) ASSERT_EQ(CellTile(*Himmel, c, r), c % 20 + 20 * r) << c << "," << r;

    // The ground: grass over earth copied along rows 10 and 11, two steps.
    EXPECT_EQ(Boden->EbenenName, "boden");
    EXPECT_EQ(Boden->PatternName, "ground.dat");
    EXPECT_EQ(Boden->Pattern, Ground);
    EXPECT_EQ(Boden->Flags, CDraw | CSprites);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 40; ++c) {
            const bool step = r == 9 && (c == 19 || c == 27);
            const Byte expected = step ? 30 : r == 10 ? 21 : r == 11 ? 41 : 0;
            ASSERT_EQ(CellTile(*Boden, c, r), expected) << c << "," << r;
        }

    // The entities as typed, the hero dragged 8 pixels by the mouse.
    ASSERT_NE(Held, nullptr);
    EXPECT_EQ(Held->pX, 48);
    EXPECT_EQ(Held->pY, 160);
    EXPECT_EQ(Held->Leben, 3);
    EXPECT_EQ(Held->EditName, "held.cel");
    EXPECT_NE(Held->EditPic, nullptr);
    struct SignValues {
        Integer pX, pY;
        Word Art, Flags;
        const char* pic;
    };
    const SignValues signs[] = {{40, 110, C_Start_Sign, 0, "start.cel"},  {150, 135, C_Info_Sign, CHoRu, "info.cel"},
                                {470, 135, C_Bonus_Sign, 0, "bonus.cel"}, {500, 135, C_Bonus_Sign, 0, "bonus.cel"},
                                {530, 135, C_Bonus_Sign, 0, "bonus.cel"}, {600, 110, C_Kombi_Sign, CReLi, "kombi.cel"}};
    PSign S = Sign_List_Anfang->Next;
    for (const SignValues& v : signs) {
        ASSERT_NE(S, Sign_List_Ende);
        EXPECT_EQ(std::tie(S->pX, S->pY, S->Art, S->Flags, S->EditName),
                  std::make_tuple(v.pX, v.pY, v.Art, v.Flags, std::string(v.pic)));
        S = S->Next;
    }
    EXPECT_EQ(S, Sign_List_Ende);
    const PPlat P = Plat_List_Anfang->Next;
    ASSERT_NE(P, Plat_List_Ende);
    EXPECT_EQ(std::tie(P->SchalterX, P->SchalterY, P->minX, P->maxX, P->minY, P->maxY, P->pX, P->pY),
              std::make_tuple(Integer(96), Integer(152), Integer(250), Integer(390), Integer(100), Integer(100),
                              Integer(250), Integer(100)));
    EXPECT_EQ(P->Art, C_LR);
    EXPECT_FALSE(P->AnAus);
    EXPECT_NE(P->EditPic, nullptr);
    EXPECT_NE(P->SchalterPic, nullptr);
    struct WesenValues {
        Integer pX, pY;
        Word Art;
        const char* pic;
    };
    const WesenValues wesen[] = {
        {560, 160, G_Hai, "hai_l1.cel"}, {200, 40, G_NiveauGag, "gag.cel"}, {600, 60, G_CashSuccer, "succer.cel"}};
    PWesen W = Wesen_List_Anfang->Next;
    for (const WesenValues& v : wesen) {
        ASSERT_NE(W, Wesen_List_Ende);
        EXPECT_EQ(std::tie(W->pX, W->pY, W->Art, W->Leben, W->EditName),
                  std::make_tuple(v.pX, v.pY, v.Art, Integer(1), std::string(v.pic)));
        W = W->Next;
    }
    EXPECT_EQ(W, Wesen_List_Ende);
}

}  // namespace
