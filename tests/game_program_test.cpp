// The main program, run headless with input scripts in a copy of the data set.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string Testen = "key Down\nkey Down\nkey Down\nkey Down\nkey Return\n";
// "ENDE", and a screenshot that only a program still running would take.
const std::string Ende = "wait 100\nkey Up\nkey Return\nwait 1000\nshot still_running.png\n";
const std::string Escape = "wait 200\npress Escape\nwait 60\nrelease Escape\n";

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(LUMA_DATA_DIR) / "demo.lvl")) GTEST_SKIP() << "no data set";
        for (const auto& entry : fs::directory_iterator(LUMA_DATA_DIR))
            fs::copy(entry.path(), fs::path(dir_.path()) / entry.path().filename());
        fs::remove(fs::path(dir_.path()) / "logbuch.dat");
    }

    // Runs tak_jr with the script; returns its exit code.
    int Run(const std::string& script) {
        test::write_file("script.txt", std::vector<Byte>(script.begin(), script.end()));
        const std::string command =
            std::string(LUMA_BUILD_DIR) + "/tak_jr --headless --script script.txt > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Text(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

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
    const std::string here = fs::current_path().string() + "/";
    for (const Case& c :
         {Case{"", "Kein Dateiname angegeben."},
          Case{"nix.lvl", "Datei \"nix.lvl\" nicht gefunden (gesucht: " + here + "nix.lvl)."},
          // The box takes 12 characters: the name looked for is the cut one.
          Case{"gibtsnicht.lvl", "Datei \"gibtsnicht.l\" nicht gefunden (gesucht: " + here + "gibtsnicht.l)."},
          Case{"ohne.lvl", "Level ohne.lvl hat keinen Helden."},
          Case{"kaputt.lvl", "Level kaputt.lvl ist beschädigt: Datei endet mitten im Helden-Block."},
          Case{"nix*.lvl", "Kein Dateiname angegeben."}}) {
        const std::string typed = *c.name ? std::string("type ") + c.name + "\n" : "";
        const std::string chooser = std::string(c.name).find('*') != std::string::npos ? "key Space\n" : "";
        EXPECT_EQ(Run(Testen + typed + "key Return\n" + chooser + "wait 100\nkey Space\n" + Ende), 0) << c.name;
        EXPECT_EQ(Text("logbuch.dat").find("Spielen"), std::string::npos) << c.name;
        EXPECT_EQ(Text("err.txt"), c.story + "\n");
        EXPECT_NE(Text("logbuch.dat").find(": " + c.story + "\r\n"), std::string::npos) << c.name;
    }
    EXPECT_EQ(Occurrences(Text("logbuch.dat"), "Lade Level (Play)."), 2);  // the two files that exist
}

TEST_F(Program, AStarOpensTheFileChooserAndTwoGamesFollowEachOther) {
    const std::string game = Testen + "type *.lvl\nkey Return\nwait 100\nkey Return\n" + Escape;
    EXPECT_EQ(Run(game + game + Ende), 0);
    const std::string log = Text("logbuch.dat");
    EXPECT_EQ(Occurrences(log, "Spielen ... (Play)."), 2);
    EXPECT_EQ(Occurrences(log, "Fertig gespielt."), 2);
}

}  // namespace
