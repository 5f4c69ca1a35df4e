// The editor's main menu and the life of its level: new, load, save, rename,
// leave, the questions on the way, the rescue file on a forced quit, and the
// recovery copy.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <tuple>

#include "level/level_file.h"
#include "platform/file_faults.h"
#include "platform/slot_lock.h"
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
    const std::string Copy = Recovery_Copy();
    EXPECT_EQ(Copy, "tak-edit-1.wdh");
    // Reads at 60 s, 89.999 s, 90 s, 150 s, 179.999 s and 180 s.
    Script("wait 60000\nkey Space\n" + PaintAndLeave +
           "wait 29999\nkey Space\nwait 1\nkey Space\n"
           "wait 60000\nkey Space\n" +
           test::editor_keys::LeavePattern + "wait 29999\nkey Space\nwait 1\nkey Space");
    WaitInABox();  // a minute without a change
    EXPECT_FALSE(Exists(Copy));
    Edit_Level();  // painted at 60 s
    WaitInABox();
    EXPECT_FALSE(Exists(Copy));
    WaitInABox();
    EXPECT_EQ(platform::ticks_ms(), 90000u);
    ASSERT_TRUE(Exists(Copy));
    EXPECT_TRUE(Level_Geaendert);
    const std::vector<Byte> copy = test::read_file(Copy);
    ASSERT_TRUE(Write_Level("vergleich.lvl").ok);
    EXPECT_EQ(test::read_file("vergleich.lvl"), copy);
    Level_Geaendert = true;

    fs::remove(Copy);
    WaitInABox();  // a minute without a change
    EXPECT_FALSE(Exists(Copy));
    Edit_Level();  // a change at 150 s
    WaitInABox();
    EXPECT_FALSE(Exists(Copy));
    WaitInABox();
    EXPECT_TRUE(Exists(Copy));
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
        ASSERT_TRUE(Exists(Recovery_Copy())) << c.what;
        c.action();
        EXPECT_FALSE(Exists(Recovery_Copy())) << c.what;
    }
}

// Another editor that runs: it holds number `slot` in the lock file.
class RunningEditor {
public:
    explicit RunningEditor(uint32_t slot) {
        EXPECT_TRUE(locks_.open(RecoveryLock));
        EXPECT_TRUE(locks_.claim(slot));
    }

private:
    platform::SlotLocks locks_;
};

// At its start the editor offers the copy of an editor that has ended: "JA"
// opens it as a changed level (saved under its own name, or rescued on a
// quit), "NEIN" keeps it as a new rescue file, said in a box. The copy of an
// editor that still runs is neither offered nor touched.
TEST_F(EditorLevel, TheEditorOffersTheCopyOfAnEndedEditorAtItsStart) {
    OpenLevel("gut.lvl", true);
    ASSERT_TRUE(Write_Level("tak-edit-3.wdh").ok);
    Kill_Level();
    const std::vector<Byte> copy = test::read_file("tak-edit-3.wdh");
    const struct {
        const char* what;
        std::string keys;  // after the note
        const char* holder;  // the file that then holds the level
    } cases[] = {
        {"NEIN", Nein + "\nkey Space\n" + Beenden, "rett0001.lvl"},
        {"JA, saved", Ja + "\n" + LevelSpeichern + "\n" + Beenden, "gut.lvl"},
        {"JA, left unsaved", Ja + "\n" + Beenden + "\n" + Nein, ""},
        {"JA, a quit", Ja + "\nwait 10\nbutton none", "rett0001.lvl"},  // the main menu's read quits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"gut.lvl", "rett0001.lvl"}) fs::remove(name);
        test::write_file("tak-edit-3.wdh", copy);
        test::write_file("tak-edit-4.wdh", copy);
        const RunningEditor running(4);
        const bool quits = c.what == std::string("JA, a quit");
        if (quits) {
            platform::script_append("key Space\n" + c.keys);
            EXPECT_THROW(Edit(), platform::QuitRequest);
            Kill_Level();
        } else {
            Script("key Space\n" + c.keys);
            Edit();
        }
        EXPECT_FALSE(Exists("tak-edit-3.wdh"));
        EXPECT_EQ(test::read_file("tak-edit-4.wdh"), copy) << "the running editor's copy";
        EXPECT_EQ(Exists("rett0001.lvl"), c.holder == std::string("rett0001.lvl"));
        if (*c.holder == 0) continue;
        ASSERT_TRUE(Read_Level_For_Editor(c.holder).ok);
        EXPECT_EQ(Level->Name, "gut.lvl");
        EXPECT_EQ(CellTile(*Ebenen_List_Anfang->Next, 3, 4), 77);
        Kill_Level();
    }
}

// The copy of a level opened from a file names that file: only an editor
// opened on that file offers it, and a save after "JA" goes back there.
TEST_F(EditorLevel, ACopyNamesTheFileItsLevelCameFrom) {
    fs::create_directory("woanders");
    const std::string mein = (fs::current_path() / "woanders/mein.lvl").string();
    const std::string anderer = (fs::current_path() / "woanders/anderer.lvl").string();
    OpenLevel("gut.lvl", false);
    ASSERT_TRUE(Write_Level(anderer).ok);
    SetCellTile(*Ebenen_List_Anfang->Next, 3, 4, 12);
    ASSERT_TRUE(Write_Level(mein).ok);
    SetCellTile(*Ebenen_List_Anfang->Next, 3, 4, 55);  // a change only the copy holds
    Level_Datei = mein;
    Begin_Recovery();
    const std::string name = Recovery_Copy(), owner = "tak-edit-1.wdd";
    ASSERT_EQ(name, "tak-edit-1.wdh");
    Script(test::editor_keys::LeavePattern + "wait 30000\nkey Space\n");
    Edit_Level();
    WaitInABox();
    ASSERT_TRUE(Exists(name));
    EXPECT_EQ(test::read_text(owner), mein);
    End_Recovery();
    Kill_Level();
    const std::vector<Byte> copy = test::read_file(name);

    // Another file: no offer; the copy and its owner file stay, and this run's
    // own copy goes to another number.
    Script(NeuerLevel + "\n" + Fertig + "\nwait 30100\n" + Beenden + "\n" + Nein);
    Edit(anderer);
    EXPECT_EQ(test::read_file(name), copy);
    EXPECT_EQ(test::read_text(owner), mein);
    EXPECT_FALSE(Exists("rett0001.lvl"));
    Script("key Space\n" + Ja + "\n" + LevelSpeichern + "\n" + Ja + "\n" + Beenden);
    Edit(mein);
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists(owner));
    ASSERT_TRUE(Read_Level_For_Editor(mein).ok);
    EXPECT_EQ(CellTile(*Ebenen_List_Anfang->Next, 3, 4), 55);
    Kill_Level();
}

// Copies of several ended editors: offered newest first; the first taken is
// the open level and this run's copy (its number this run's), the older ones
// become rescue files, each said once; a damaged one too, after its failure box.
TEST_F(EditorLevel, CopiesOfEndedEditorsAreOfferedNewestFirstEachOnce) {
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* file;
        const char* level;
        int minutes_ago;
    } copies[] = {{"tak-edit-1.wdh", "alt.lvl", 20}, {"tak-edit-2.wdh", "neu.lvl", 1}, {"tak-edit-7.wdh", "", 10}};
    for (const auto& c : copies) {
        if (*c.level) {
            OpenLevel(c.level, true);
            ASSERT_TRUE(Write_Level(c.file).ok);
            Kill_Level();
        } else {
            test::write_file(c.file, {1, 2, 3});
        }
        fs::last_write_time(c.file, now - std::chrono::minutes(c.minutes_ago));
    }
    // A copy of a file elsewhere is offered too when the editor opens none;
    // kept as a rescue file, it leaves no owner file behind.
    const std::string elsewhere = (fs::current_path() / "woanders/neu.lvl").string();
    test::write_file("tak-edit-2.wdd", std::vector<Byte>(elsewhere.begin(), elsewhere.end()));
    // neu.lvl: "NEIN"; the damaged one: its box; alt.lvl: "JA"; then waiting
    // 30 s in the main menu after a change.
    Script("key Space\n" + Nein + "\nkey Space\nkey Space\nkey Space\nkey Space\n" + Ja + "\n" +
           LevelnameAendern + "\ntype alt2.lvl\nkey Return\nwait 30000\n" + LevelSpeichern + "\n" + Beenden);
    Edit();
    EXPECT_FALSE(Level_Da);
    const std::vector<std::string> left = platform::find_files("*");
    EXPECT_EQ(left, (std::vector<std::string>{"alt2.lvl", "lib.pic", "logbuch.dat", "rett0001.lvl", "rett0002.lvl",
                                              "tak-edit.lck"}));
    ASSERT_TRUE(Read_Level_For_Editor("rett0001.lvl").ok);
    EXPECT_EQ(Level->Name, "neu.lvl");
    Kill_Level();
    EXPECT_EQ(test::read_file("rett0002.lvl"), std::vector<Byte>({1, 2, 3}));
}

// An editor in a process of its own with a changed level Name: its copy is
// written 30 s (virtual) later, named to the test, and it waits to be killed
// (at the latest with the object).
class EditorProcess {
public:
    explicit EditorProcess(const std::string& Name);
    ~EditorProcess() { Kill(); }
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    const std::string& copy() const { return copy_; }

private:
    pid_t pid_ = 0;
    std::string copy_;
};

EditorProcess::EditorProcess(const std::string& Name) {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
        close(pipe_fds[0]);
        try {
            Begin_Recovery();
            Start_Level(TLevel{Name, "Tester", "heute", "keiner", 20, 12});
            Level_Da = Level_Geaendert = true;
            Note_Change();
            platform::script_append("wait 30000\nkey Space\nwait 100000\nbutton none");
            WaitInABox();
        } catch (...) {
            _exit(1);
        }
        const std::string written = fs::exists(Recovery_Copy()) ? Recovery_Copy() : "";
        if (write(pipe_fds[1], written.data(), written.size()) < 0) _exit(1);
        close(pipe_fds[1]);
        for (;;) pause();
    }
    close(pipe_fds[1]);
    char name[64];
    const ssize_t got = read(pipe_fds[0], name, sizeof name);
    close(pipe_fds[0]);
    copy_.assign(name, size_t(std::max<ssize_t>(got, 0)));
}

// tak_jr on this directory with the script (env in front); its exit code.
int TakJr(const std::string& script, const std::string& env = "") {
    test::write_file("script.txt", std::vector<Byte>(script.begin(), script.end()));
    const std::string command = env + " LUMA_DATA='" + LUMA_DATA_DIR + "' XDG_DATA_HOME=\"$PWD/xdg\" '" +
                                LUMA_BUILD_DIR + "/tak_jr' --headless --script script.txt > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two editors on one data directory, each with a copy of its own: a third
// started meanwhile is offered only the copy of the one killed, takes it and
// saves it; once the other is killed too, the next is offered its copy.
TEST_F(EditorLevel, TwoEditorsOnOneDirectoryKeepTheirOwnCopies) {
    const std::string Editor = "key Down\nkey Down\nkey Down\nkey Return\n", Ende = "key Up\nkey Return\n";
    EditorProcess first("eins.lvl");
    EditorProcess second("zwei.lvl");
    ASSERT_EQ(first.copy(), "tak-edit-1.wdh");
    ASSERT_EQ(second.copy(), "tak-edit-2.wdh");
    const std::vector<Byte> first_copy = test::read_file(first.copy());
    second.Kill();

    // The note, "JA", "LEVEL SPEICHERN", "BEENDEN", "ENDE".
    EXPECT_EQ(TakJr(Editor + "key Space\n" + Ja + "\n" + LevelSpeichern + "\n" + Beenden + "\n" + Ende), 0)
        << test::read_text("err.txt");
    EXPECT_FALSE(Exists(second.copy()));
    EXPECT_EQ(test::read_file(first.copy()), first_copy) << "the running editor's copy";
    ASSERT_TRUE(Read_Level_For_Editor("zwei.lvl").ok);
    Kill_Level();

    first.Kill();
    // The note, "NEIN", the box naming the rescue file, "BEENDEN", "ENDE".
    EXPECT_EQ(TakJr(Editor + "key Space\n" + Nein + "\nkey Space\n" + Beenden + "\n" + Ende), 0)
        << test::read_text("err.txt");
    EXPECT_NE(test::read_text("out.txt").find("Wiederherstellungskopie gesichert in " + dir() + "/rett0001.lvl"),
              std::string::npos)
        << test::read_text("out.txt");
    EXPECT_EQ(test::read_file("rett0001.lvl"), first_copy);
    EXPECT_EQ(platform::find_files("*.wdh"), std::vector<std::string>{});
}

// A rescue on a quit that cannot be written says where, and the run ends with 1.
TEST_F(EditorLevel, ARescueThatCannotBeWrittenNamesWhere) {
    OpenLevel("gut.lvl", true);
    platform::arm_file_fault(1, platform::FileFault::NoInodes);
    std::string failure;
    EXPECT_EQ(Rescue_Level(failure), "");
    platform::disarm_file_fault();
    EXPECT_EQ(failure, dir() + ": Schreibfehler auf Datenträger");
    EXPECT_FALSE(Exists("rett0001.lvl"));

    platform::arm_file_fault(3, platform::FileFault::DiskFull);  // after the claim (made, closed): the level's write
    EXPECT_EQ(Rescue_Level(failure), "");
    platform::disarm_file_fault();
    EXPECT_NE(failure.find("rett0001.lvl"), std::string::npos) << failure;
    EXPECT_EQ(platform::find_files("rett*"), std::vector<std::string>{});

    // The program: "EDITOR", "NEUER LEVEL", "-FERTIG-", and the script ends.
    EXPECT_EQ(TakJr("key Down\nkey Down\nkey Down\nkey Return\n" + NeuerLevel + "\n" + Fertig + "\n",
                    "LUMA_FILE_FAULT=1:inodes"),
              1);
    EXPECT_NE(test::read_text("err.txt").find("Geänderter Level konnte nicht gesichert werden: " + dir() +
                                              ": Schreibfehler auf Datenträger\n"),
              std::string::npos)
        << test::read_text("err.txt");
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
