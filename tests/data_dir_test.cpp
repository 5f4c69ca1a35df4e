// Where the programs find their data, and what they say about it.
#include "platform/data_dir.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class Env {
public:
    Env(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~Env() { set(old_); }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

std::string Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program of the build from the current directory with the given
// environment in front; returns its exit code, its output in out.txt and err.txt.
int RunProgram(const std::string& env, const std::string& program_and_args) {
    const std::string command = env + " " + LUMA_BUILD_DIR + "/" + program_and_args +
                                " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataDir, FirstPlaceHoldingEveryFileWins) {
    test::TempDir tmp;
    const std::string start = tmp.path() + "/start", fixed = tmp.path() + "/fixed";
    const std::string home = tmp.path() + "/xdg/luma_dat";
    for (const std::string& dir : {start, fixed, home}) fs::create_directories(dir);
    fs::current_path(start);
    const Env xdg("XDG_DATA_HOME", tmp.path() + "/xdg");
    const std::array<std::string, 3> places = {start, fixed, home};

    const std::vector<std::string> lib = {"lib.pic"}, intro = {"trotter.mon", "fall.mon"};
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::vector<std::string>> held;  // current, fixed, home
        int chosen;                                    // -1: none
    };
    const Case cases[] = {
        {"everywhere", lib, {lib, lib, lib}, 0},
        {"current directory, whatever the case", lib, {{"LIB.PIC"}, lib, {}}, 0},
        {"build directory", lib, {{}, lib, lib}, 1},
        {"environment", lib, {{"monitor.pic"}, {}, lib}, 2},
        {"nowhere", lib, {{}, {"lib.pic.bak"}, {"lib"}}, -1},
        {"a pair split between places", intro, {{"trotter.mon"}, {"fall.mon"}, intro}, 2},
        {"a pair incomplete everywhere", intro, {{"trotter.mon"}, {"fall.mon"}, {}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t p = 0; p < places.size(); ++p) {
            for (const auto& entry : fs::directory_iterator(places[p])) fs::remove(entry.path());
            for (const std::string& name : c.held[p]) test::write_file(places[p] + "/" + name, {1});
        }
        const std::optional<std::string> found = platform::find_data_dir(platform::data_places(fixed), c.files);
        EXPECT_EQ(found, c.chosen < 0 ? std::nullopt : std::optional(places[size_t(c.chosen)]));
    }
}

TEST(DataDir, EnvironmentNamesTheFixedAndTheUsersDirectory) {
    const Env home("HOME", "/home/spieler");
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"/daten", "/daten/luma_dat"},
        {"relativ", "/home/spieler/.local/share/luma_dat"},  // ignored, as the base directory rules say
        {std::nullopt, "/home/spieler/.local/share/luma_dat"},
    };
    for (const Case& c : cases) {
        const Env xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(platform::home_data_dir(), c.expected) << c.xdg.value_or("(unset)");
    }
    const Env fixed("LUMA_DATA", "/woanders/daten");
    EXPECT_EQ(platform::fixed_data_dir(), "/woanders/daten");
}

// tak_jr from an empty folder, with the build's data set and the user's
// directory both out of reach: it says where it looked and starts nothing.
TEST(DataDirProgram, WithoutLibPicAnywhereTakJrEndsBeforeItStarts) {
    test::TempDir tmp;
    fs::create_directories("leer/fixed");
    fs::create_directories("leer/xdg");
    fs::create_directories("start");
    fs::current_path("start");
    const std::string env = "LUMA_DATA=" + tmp.path() + "/leer/fixed XDG_DATA_HOME=" + tmp.path() + "/leer/xdg";

    EXPECT_EQ(RunProgram(env, "tak_jr --headless"), 1);
    const std::string err = Text("err.txt");
    for (const std::string& part : {std::string("lib.pic nicht gefunden"), tmp.path() + "/start",
                                    tmp.path() + "/leer/fixed", tmp.path() + "/leer/xdg/luma_dat",
                                    std::string("make run"), std::string("build/mkdata VERZEICHNIS")})
        EXPECT_NE(err.find(part), std::string::npos) << part << " in " << err;
    EXPECT_EQ(Text("out.txt"), "");
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"err.txt", "out.txt"})) << "nothing else written";
}

// Started elsewhere, tak_jr works in the data set it found: it names it once,
// writes its log book there, and names a missing picture once over two games.
TEST(DataDirProgram, StartedElsewhereTakJrWorksInTheDataSetItFound) {
    if (!fs::exists(fs::path(LUMA_DATA_DIR) / "demo.lvl")) GTEST_SKIP() << "no data set";
    test::TempDir tmp;
    fs::create_directories("daten");
    fs::create_directories("start");
    for (const auto& entry : fs::directory_iterator(LUMA_DATA_DIR))
        fs::copy(entry.path(), fs::path("daten") / entry.path().filename());
    fs::remove("daten/logbuch.dat");
    fs::remove("daten/held_r1.cel");
    fs::current_path("start");
    const std::string game = "key Down\nkey Down\nkey Down\nkey Down\nkey Return\ntype demo.lvl\nkey Return\n"
                             "wait 200\npress Escape\nwait 60\nrelease Escape\n";
    std::ofstream("script.txt") << game << game << "wait 100\nshot menue.png\nkey Up\nkey Return\n";

    const std::string data = tmp.path() + "/daten";
    EXPECT_EQ(RunProgram("LUMA_DATA=" + data, "tak_jr --headless --script script.txt"), 0);
    const std::string out = Text("out.txt");
    EXPECT_NE(out.find("KBD"), std::string::npos) << out;
    EXPECT_NE(out.find("\nDatenverzeichnis: " + data + "\n"), std::string::npos) << out;
    EXPECT_EQ(Text("err.txt"), "Bild fehlt: " + data + "/held_r1.cel\n");
    EXPECT_TRUE(fs::exists(data + "/menue.png")) << "shots go to the data directory the program works in";
    EXPECT_NE(out.find("\nBildschirmfoto: " + data + "/menue.png\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists("logbuch.dat"));
    const std::string log = Text(data + "/logbuch.dat");
    EXPECT_NE(log.find("Fertig gespielt."), log.rfind("Fertig gespielt.")) << log;
}

TEST(DataDirProgram, HelpDescribesTheKeysAndTheDataOrder) {
    test::TempDir tmp;
    EXPECT_EQ(RunProgram("", "tak_jr --help"), 0);
    const std::string out = Text("out.txt");
    size_t at = 0;
    for (const std::string& part : std::vector<std::string>{"Strg", "Alt", "Escape", "Enter", "Leertaste", "Tab", "Umschalttaste", "logbuch.dat",
          "1. das aktuelle Verzeichnis", "2. " + platform::fixed_data_dir(), "3. " + platform::home_data_dir(),
          std::string("--headless")}) {
        const size_t next = out.find(part, at);
        ASSERT_NE(next, std::string::npos) << part << " after " << out.substr(at);
        at = next;
    }
}

}  // namespace
