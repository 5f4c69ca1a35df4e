// The main program, run headless with input scripts in a copy of the data set.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// These scripts are joined by plain concatenation, so each must end in a newline. Otherwise its
// last command would run into the first one of the next script.
const std::string Testen = "key Down\nkey Down\nkey Down\nkey Down\nkey Return\n";
// "ENDE", and a screenshot that only a program still running would take.
const std::string Ende = "wait 100\nkey Up\nkey Return\nwait 1000\nshot still_running.png\n";
// The key is held for a while rather than tapped, with a wait before it so that the game is
// running when it goes down.
const std::string Escape = "wait 200\npress Escape\nwait 60\nrelease Escape\n";

// Each test gets a fresh fixture and so its own copy of the data set. The tests then use bare
// names such as "script.txt" and "demo.lvl", which relies on dir_ being the current directory.
// Run() starts the program there, and the tests judge it by its exit code and the files it leaves:
// out.txt, err.txt, logbuch.dat and screenshots.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(LUMA_DATA_DIR) / "demo.lvl")) GTEST_SKIP() << "no data set";
        for (const auto& entry : fs::directory_iterator(LUMA_DATA_DIR))
            fs::copy(entry.path(), fs::path(dir_.path()) / entry.path().filename());
        // The program appends to its log book, and tests count lines in it, so one copied along
        // with the data set would spoil the counts.
        fs::remove(fs::path(dir_.path()) / "logbuch.dat");
    }

    // Runs tak_jr with the script (none: "") and its own arguments; returns its exit code.
    int Run(const std::string& script, const std::string& args = "") {
        // The command goes through the shell, so an argument with a space must bring its own
        // quotes. out.txt and err.txt are overwritten by every run, while logbuch.dat grows from
        // run to run.
        test::write_file("script.txt", std::vector<Byte>(script.begin(), script.end()));
        const std::string command = std::string(LUMA_BUILD_DIR) + "/tak_jr --headless " +
                                    (script.empty() ? "" : "--script script.txt ") + args + " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    static std::string Text(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The search resumes one character after each hit, so overlapping hits count: "aa" occurs
    // twice in "aaa".
    static size_t Occurrences(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    test::TempDir dir_;
};

TEST_F(Program, StartsTheModulesInOrderAndEndsWithZero) {
    EXPECT_EQ(Run("key Down\nkey Return\nkey Down\nkey Down\nkey Return\n" + Ende), 0);
    const std::string out = Text("out.txt");
    size_t at = 0;
    // Each search starts where the previous name was found, which is what checks the order. The
    // ASSERT has to leave the test on a miss, because substr() would throw if the next round began
    // at npos.
    for (const char* module : {"ATV", "VMM", "AGS", "CNT", "AFS", "KBD"}) {
        const size_t next = out.find(module, at);
        ASSERT_NE(next, std::string::npos) << module << " after " << out.substr(at);
        at = next;
    }
    const std::string log = Text("logbuch.dat");
    EXPECT_LT(log.find("Hole Schmierbildschirm (Types)."), log.find("Lade \"lib.pic\""));
    EXPECT_EQ(log.find("(Play)"), std::string::npos);  // "SPIEL LADEN" and "INFO" do nothing
    EXPECT_EQ(Text("err.txt"), "");
    EXPECT_FALSE(fs::exists("still_running.png"));
}

TEST_F(Program, LevelsThatCannotBePlayedGiveAMessageAndTheMenuAgain) {
    std::vector<Byte> header(1028, 0);
    header[1024] = 1;  // 1 x 1 cells
    header[1026] = 1;
    test::write_file("ohne.lvl", header);
    std::vector<Byte> cut = header;
    for (Byte b : {5, 0, 3, 0, 0}) cut.push_back(b);  // a hero chunk that ends at once
    test::write_file("kaputt.lvl", cut);
    // The box says it short; stderr and the log book tell the whole story.
    struct Case {
        const char* name;
        std::string story;
    };
    // The messages name the absolute path that was searched, which differs for each temporary
    // directory.
    const std::string here = fs::current_path().string() + "/";
    for (const Case& c :
         {Case{"", "Kein Dateiname angegeben."},
          Case{"nix.lvl", "Datei \"nix.lvl\" nicht gefunden (gesucht: " + here + "nix.lvl)."},
          // The box takes 12 characters: the name looked for is the cut one.
          Case{"gibtsnicht.lvl", "Datei \"gibtsnicht.l\" nicht gefunden (gesucht: " + here + "gibtsnicht.l)."},
          Case{"ohne.lvl", "Level ohne.lvl hat keinen Helden."},
          Case{"kaputt.lvl", "Level kaputt.lvl ist beschädigt: Datei endet mitten im Helden-Block."},
          Case{"nix*.lvl", "Kein Dateiname angegeben."}}) {
        // With no name, no "type" line is sent and Return confirms the empty box. A name with a
        // star leads to the file chooser first, which takes one more key before the message
        // appears.
        const std::string typed = *c.name ? std::string("type ") + c.name + "\n" : "";
        const std::string chooser = std::string(c.name).find('*') != std::string::npos ? "key Space\n" : "";
        EXPECT_EQ(Run(Testen + typed + "key Return\n" + chooser + "wait 100\nkey Space\n" + Ende), 0) << c.name;
        EXPECT_EQ(Text("logbuch.dat").find("Spielen"), std::string::npos) << c.name;
        // err.txt belongs to this run alone and is compared whole. The log book also holds the
        // earlier cases, so the story is only searched for there, with its separator and line end.
        EXPECT_EQ(Text("err.txt"), c.story + "\n");
        EXPECT_NE(Text("logbuch.dat").find(": " + c.story + "\r\n"), std::string::npos) << c.name;
    }
    EXPECT_EQ(Occurrences(Text("logbuch.dat"), "Lade Level (Play)."), 2);  // the two files that exist
}

TEST_F(Program, AStarOpensTheFileChooserAndTwoGamesFollowEachOther) {
    // The first Return confirms the pattern, the second takes the entry selected in the chooser.
    // Playing the same script twice works only if the start menu comes back with its selection
    // where it began.
    const std::string game = Testen + "type *.lvl\nkey Return\nwait 100\nkey Return\n" + Escape;
    EXPECT_EQ(Run(game + game + Ende), 0);
    const std::string log = Text("logbuch.dat");
    EXPECT_EQ(Occurrences(log, "Spielen ... (Play)."), 2);
    EXPECT_EQ(Occurrences(log, "Fertig gespielt."), 2);
}

// A level in a folder of its own, outside the data directory, as a file
// received by mail: played or edited from the command line.
class LevelFile : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        // GTEST_SKIP in the base class returns only from that SetUp(). Without this check the copy
        // below would throw when there is no demo.lvl.
        if (IsSkipped()) return;
        fs::create_directory(folder_);
        fs::copy_file("demo.lvl", Path("mein level.lvl"));
        // Four bytes, too short for a level's header.
        test::write_file(Path("kein.lvl"), {'k', 'e', 'i', 'n'});
    }

    std::string Path(const std::string& name) const { return (fs::path(folder_) / name).string(); }
    // The absolute form, as the program prints it in messages and recordings even when it was
    // given a relative path.
    std::string Whole(const std::string& name) const { return (fs::current_path() / folder_ / name).string(); }

    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to make two
        // listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string folder_ = "woanders";
};

// The editor's main menu: "LEVEL SPEICHERN", "JA", "BEENDEN".
const std::string Speichern = "wait 100\nkey Down\nkey Down\nkey Return\n";
const std::string Ja = "wait 100\nkey Return\n";
const std::string Beenden = "wait 100\nkey Up\nkey Return\n";

TEST_F(LevelFile, ACommandLineOpensTheFileAndTheStartMenuFollows) {
    struct Case {
        const char* what;
        std::string args;
        std::string script;  // before "ENDE" in the start menu
        std::string err;
        size_t games;
        bool saves = false;
    };
    const std::string box = "wait 100\nkey Space\n";
    for (const Case& c : {
             Case{"a level", "'woanders/mein level.lvl'", Escape, "", 1},
             Case{"a missing file", "woanders/nix.lvl", box,
                  "Level " + Whole("nix.lvl") + " lässt sich nicht lesen: Datei nicht gefunden.\n", 0},
             Case{"a file that is no level", "woanders/kein.lvl", box,
                  Whole("kein.lvl") + " ist keine Leveldatei: Datei endet im Kopf.\n", 0},
             Case{"a folder", "woanders", box,
                  "Level " + (fs::current_path() / folder_).string() + " ist ein Verzeichnis.\n", 0},
             Case{"the editor with a save", "--editor 'woanders/mein level.lvl'", Speichern + Ja + Beenden, "", 0,
                  true},
             Case{"the editor and a file that is no level", "--editor woanders/kein.lvl", box,
                  Whole("kein.lvl") + " ist keine Leveldatei: Datei endet im Kopf.\n", 0},
         }) {
        SCOPED_TRACE(c.what);
        // The log book would otherwise carry over games from earlier cases, and c.games is meant
        // for this run only.
        fs::remove("logbuch.dat");
        const std::vector<std::string> before = FolderNames();
        // With the file dated a year back, a save shows as a changed time even when the bytes
        // written are the same.
        const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
        fs::last_write_time(Path("mein level.lvl"), long_ago);
        EXPECT_EQ(Run(c.script + Ende, c.args), 0);
        EXPECT_EQ(Text("err.txt"), c.err);
        EXPECT_EQ(Occurrences(Text("logbuch.dat"), "Fertig gespielt."), c.games);
        EXPECT_FALSE(fs::exists("still_running.png"));  // "ENDE" in the start menu ended it
        EXPECT_EQ(FolderNames(), before);               // nothing written beside the file
        EXPECT_EQ(fs::last_write_time(Path("mein level.lvl")) != long_ago, c.saves);
    }
}

TEST_F(LevelFile, PicturesBesideTheLevelComeFirst) {
    const std::string play = "wait 300\nshot spiel.png\n" + Escape + Ende;
    ASSERT_EQ(Run(play, "'woanders/mein level.lvl'"), 0);
    const std::vector<Byte> own = test::read_file("spiel.png");
    fs::copy_file("sky.pic", Path("monitor.pic"));  // another frame round the view
    // The old screenshot goes first, so a run that takes none cannot pass with the previous
    // picture.
    fs::remove("spiel.png");
    ASSERT_EQ(Run(play, "'woanders/mein level.lvl'"), 0);
    EXPECT_NE(test::read_file("spiel.png"), own);
    fs::remove(Path("monitor.pic"));
    fs::remove("spiel.png");
    // The third run, without the extra picture, must match the first. This shows that the
    // screenshot is repeatable and that monitor.pic alone made the difference.
    ASSERT_EQ(Run(play, "'woanders/mein level.lvl'"), 0);
    EXPECT_EQ(test::read_file("spiel.png"), own);
}

TEST_F(LevelFile, ARecordingNamesTheFileAndItsReplayPlaysItAgain) {
    ASSERT_EQ(Run(Escape + Ende, "--record lauf.rec 'woanders/mein level.lvl'"), 0);
    EXPECT_NE(Text("lauf.rec").find("\narg " + Whole("mein level.lvl") + "\n"), std::string::npos) << Text("lauf.rec");
    // No script is passed here: the keys and the level both come from the recording. The two
    // finished games counted below are the recorded one and its replay.
    ASSERT_EQ(Run("", "--replay lauf.rec"), 0);
    EXPECT_EQ(Text("err.txt"), "");
    EXPECT_EQ(Occurrences(Text("logbuch.dat"), "Fertig gespielt."), 2);
}

// A file the editor cannot write: its save goes into the data directory under
// the file's name, and the next save follows it there.
TEST_F(LevelFile, AFileThatCannotBeWrittenIsSavedInTheDataDirectory) {
    const std::string level = Path("mein level.lvl");
    fs::permissions(level, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Without write permission on the folder, the program cannot create a new file there to
    // replace the level either.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string freeze = "chattr +i '" + level + "' '" + folder_ + "' 2>/dev/null";
    // Root ignores permission bits, so the immutable flag has to do the job. For other users the
    // && stops before chattr is run.
    if (geteuid() == 0 && std::system(freeze.c_str()) != 0) {
        fs::permissions(folder_, fs::perms::owner_all);
        GTEST_SKIP() << "running as root without chattr: every file can be written";
    }
    const std::vector<Byte> before = test::read_file(level);
    const std::string note = "wait 100\nkey Space\n";
    // The first save ends in a message, which Space closes. The second finds the copy already in
    // the data directory and needs "JA" to overwrite it.
    const int code = Run(Speichern + note + Speichern + Ja + Beenden + Ende, "--editor '" + level + "'");
    // The flag must go before the permissions, since an immutable folder refuses a change of mode.
    // Both are undone before any check, so that a failing test still leaves a folder that can be
    // deleted.
    if (geteuid() == 0) std::system(("chattr -i '" + level + "' '" + folder_ + "'").c_str());
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::read_file(level), before);
    ASSERT_TRUE(fs::exists("mein level.lvl"));
    // Two saves but a single message: the second already goes to the new place and has nothing to
    // report.
    EXPECT_EQ(Text("err.txt"), "Level " + Whole("mein level.lvl") + " ist nicht beschreibbar; gespeichert in " +
                                   (fs::current_path() / "mein level.lvl").string() + ".\n");
}

}  // namespace
