// Where the programs find their data, and what they say about it.
#include "platform/data_dir.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

using test::Env;

std::string Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program of the build from the current directory with the given
// environment in front; returns its exit code, its output in out.txt and err.txt.
int RunProgram(const std::string& env, const std::string& program_and_args) {
    const std::string command = env + " " + LUMA_BUILD_DIR + "/" + program_and_args + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file of a directory tree with its bytes.
std::map<std::string, std::vector<Byte>> Contents(const fs::path& dir) {
    std::map<std::string, std::vector<Byte>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = test::read_file(entry.path());
    return files;
}

// A copy of the build's data set, the shipped one of a test run.
void CopyDataSet(const fs::path& to) {
    fs::create_directories(to);
    fs::copy(LUMA_DATA_DIR, to, fs::copy_options::recursive);
}

// The first byte of a file opened for reading; nullopt when it does not open.
std::optional<Byte> FirstByte(const std::string& name) {
    platform::File f;
    Byte first = 0;
    if (!f.open_read(name)) return std::nullopt;
    return f.read(&first, 1) == 1 ? std::optional(first) : std::nullopt;
}

// The shipped set behind the current directory for the life of the object.
class Shipped {
public:
    explicit Shipped(const std::string& dir) { platform::set_shipped_dir(dir); }
    ~Shipped() { platform::set_shipped_dir(""); }
    Shipped(const Shipped&) = delete;
    Shipped& operator=(const Shipped&) = delete;
};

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
        int chosen;                                  // -1: none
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

// Without $HOME the home is the user database's; a home that is the file
// system's root gives no directory, so that nothing is made there.
TEST(DataDir, EnvironmentNamesTheFixedAndTheUsersDirectory) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string own = std::string(user->pw_dir) == "/" ? "" : std::string(user->pw_dir) + "/.local/share/luma_dat";
    struct Case {
        std::optional<std::string> home, xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"/home/spieler", "/daten", "/daten/luma_dat"},
        {"/home/spieler", "relativ", "/home/spieler/.local/share/luma_dat"},  // ignored, as the base directory rules say
        {"/home/spieler", std::nullopt, "/home/spieler/.local/share/luma_dat"},
        {std::nullopt, std::nullopt, own},
        {"", std::nullopt, own},
        {"relativ", std::nullopt, own},
        {"/", std::nullopt, ""},
        {"//", std::nullopt, ""},
        {std::nullopt, "/daten", "/daten/luma_dat"},
    };
    for (const Case& c : cases) {
        const Env home("HOME", c.home), xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(platform::home_data_dir(), c.expected) << c.home.value_or("(unset)") << " " << c.xdg.value_or("(unset)");
    }
    const Env fixed("LUMA_DATA", "/woanders/daten");
    EXPECT_EQ(platform::fixed_data_dir(), "/woanders/daten");
}

TEST(DataDir, TheUsersDirectoryIsTheStartOnlyWhenItHoldsDataOfItsOwn) {
    test::TempDir tmp;
    const std::string start = tmp.path() + "/start", shipped = tmp.path() + "/shipped";
    const std::string link = tmp.path() + "/link", home = tmp.path() + "/xdg/luma_dat";
    for (const std::string& dir : {start, shipped}) fs::create_directories(dir);
    fs::create_directory_symlink(shipped, link);
    const Env xdg("XDG_DATA_HOME", tmp.path() + "/xdg");

    const std::vector<std::string> lib = {"lib.pic"}, intro = {"trotter.mon", "fall.mon"};
    struct Case {
        const char* what;
        std::string start;
        std::vector<std::string> files, held;  // held: in start
        std::string chosen;
    };
    const Case cases[] = {
        {"holding lib.pic, whatever the case", start, lib, {"LIB.PIC"}, start},
        {"without it", start, lib, {"monitor.pic"}, home},
        {"holding half the pair", start, intro, {"fall.mon"}, home},
        {"holding the pair", start, intro, intro, start},
        {"the shipped set", shipped, lib, lib, home},
        {"the shipped set by another name", link, lib, lib, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& dir : {start, shipped})
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        for (const std::string& name : c.held) test::write_file(c.start + "/" + name, {1});
        EXPECT_EQ(platform::user_data_dir(c.start, shipped, c.files), c.chosen);
    }
}

// Started without data of its own: the set must be whole in the home and the
// shipped set together, and only then is the home made, with its parents.
TEST(DataDir, TheHomeIsMadeForASetWholeInBothDirectories) {
    test::TempDir tmp;
    const std::string shipped = tmp.path() + "/shipped", home = tmp.path() + "/tief/xdg/luma_dat";
    fs::create_directories(shipped);
    const Env fixed("LUMA_DATA", shipped);
    const Env xdg("XDG_DATA_HOME", tmp.path() + "/tief/xdg");

    test::write_file(shipped + "/trotter.mon", {1});
    EXPECT_EQ(platform::locate_data_dirs("auftakt", {"trotter.mon", "fall.mon"}), std::nullopt);
    EXPECT_FALSE(fs::exists(tmp.path() + "/tief")) << "nothing made for an incomplete set";

    const std::optional<platform::DataDirs> dirs = platform::locate_data_dirs("tak_jr", {"trotter.mon"});
    ASSERT_TRUE(dirs);
    EXPECT_EQ(dirs->user, home);
    EXPECT_EQ(dirs->shipped, shipped);
    EXPECT_TRUE(fs::is_directory(home));

    test::write_file(home + "/fall.mon", {1});
    EXPECT_TRUE(platform::locate_data_dirs("auftakt", {"trotter.mon", "fall.mon"})) << "a pair split between both";
}

// A name missing in the user's directory is read from the shipped set; every
// write stays in the user's directory, and the shipped set is never changed.
TEST(ShippedSet, ReadsFallBackAndWritesStayInTheUsersDirectory) {
    test::TempDir tmp;
    const std::string shipped = tmp.path() + "/shipped";
    fs::create_directories(shipped + "/Sub");
    fs::create_directories("user");
    for (const char* name : {"demo.lvl", "Nur.LVL", "anhang.dat", "weg.lvl", "alt.lvl", "shot0001.png"})
        test::write_file(shipped + "/" + name, {'S'});
    test::write_file("user/demo.lvl", {'U'});
    fs::current_path("user");
    const auto before = Contents(shipped);
    const Shipped overlay(shipped);

    struct Read {
        std::string name;
        std::optional<Byte> first;  // nullopt: not opened
    };
    const Read reads[] = {
        {"demo.lvl", 'U'},  // the user's file wins
        {"Nur.LVL", 'S'},
        {"nur.lvl", 'S'},  // looked up in any case there too
        {"fehlt.lvl", std::nullopt},
        {tmp.path() + "/user/nur.lvl", std::nullopt},  // a whole path is taken as written
    };
    for (const Read& r : reads) EXPECT_EQ(FirstByte(r.name), r.first) << r.name;
    EXPECT_TRUE(platform::directory_exists("sub"));
    EXPECT_EQ(platform::read_path("NUR.lvl"), shipped + "/Nur.LVL");

    platform::File f;
    ASSERT_TRUE(f.create("nur.lvl"));
    ASSERT_EQ(f.write("U", 1), 1u);
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.open_append("anhang.dat"));
    ASSERT_EQ(f.write("U", 1), 1u);
    ASSERT_TRUE(f.close());
    EXPECT_TRUE(platform::write_whole_file("demo.lvl", "V", 1));
    EXPECT_FALSE(platform::rename_file("alt.lvl", "neu.lvl"));
    EXPECT_FALSE(platform::erase_file("weg.lvl"));
    EXPECT_EQ(platform::first_free_name("", "shot", ".png"), "shot0001.png");

    EXPECT_EQ(Contents(shipped), before);
    EXPECT_EQ(Contents("."), (std::map<std::string, std::vector<Byte>>{
                                 {"anhang.dat", {'U'}}, {"demo.lvl", {'V'}}, {"nur.lvl", {'U'}}}));
    EXPECT_EQ(FirstByte("NUR.LVL"), Byte('U')) << "written once, the user's file is the one read";
}

// The file chooser lists both directories in one sorted list, a name of the
// user's hiding the shipped one of the same name in any case. Without a
// shipped set (the tools) and for a whole path, only the directory named.
TEST(ShippedSet, ChoosersListBothDirectoriesOnce) {
    test::TempDir tmp;
    const std::string shipped = tmp.path() + "/shipped";
    fs::create_directories(shipped);
    fs::create_directories("user");
    for (const char* name : {"demo.lvl", "bau.lvl", "sky.dat"}) test::write_file(shipped + "/" + name, {'S'});
    for (const char* name : {"Demo.LVL", "eigen.lvl"}) test::write_file(std::string("user/") + name, {'U'});
    fs::current_path("user");
    using Names = std::vector<std::string>;

    const Names both = {"bau.lvl", "Demo.LVL", "eigen.lvl"}, own = {"Demo.LVL", "eigen.lvl"};
    {
        const Shipped overlay(shipped);
        EXPECT_EQ(platform::find_files("*.lvl"), both);
        EXPECT_EQ(platform::find_files("*.LVL"), both);
        EXPECT_EQ(platform::find_files("*.dat"), Names{"sky.dat"});
        EXPECT_EQ(platform::find_files(tmp.path() + "/user/*.lvl"), own);
    }
    EXPECT_EQ(platform::find_files("*.lvl"), own);
}

// tak_jr from an empty folder: without lib.pic in the shipped set or the
// user's directory, or without a way to make that directory, it says why and
// starts nothing.
TEST(DataDirProgram, WithoutItsDataTakJrEndsBeforeItStarts) {
    test::TempDir tmp;
    fs::create_directories("leer/fixed");
    fs::create_directories("start");
    fs::create_directories("voll");
    test::write_file("leer/datei", {1});
    test::write_file("voll/lib.pic", {1});
    fs::current_path("start");
    struct Case {
        std::string fixed, xdg;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {tmp.path() + "/leer/fixed",
         tmp.path() + "/leer/xdg",
         {"lib.pic nicht gefunden", tmp.path() + "/start", tmp.path() + "/leer/fixed",
          tmp.path() + "/leer/xdg/luma_dat", "make run", "build/mkdata VERZEICHNIS"}},
        {tmp.path() + "/voll",
         tmp.path() + "/leer/datei",
         {"tak_jr: das Datenverzeichnis " + tmp.path() + "/leer/datei/luma_dat lässt sich nicht anlegen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg);
        EXPECT_EQ(RunProgram("LUMA_DATA=" + c.fixed + " XDG_DATA_HOME=" + c.xdg, "tak_jr --headless"), 1);
        const std::string err = Text("err.txt");
        for (const std::string& part : c.said) EXPECT_NE(err.find(part), std::string::npos) << part << " in " << err;
        EXPECT_EQ(Text("out.txt"), "");
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<fs::path>{"err.txt", "out.txt"})) << "nothing else written";
        EXPECT_FALSE(fs::exists(tmp.path() + "/leer/xdg"));
    }
}

// Started elsewhere, tak_jr works in the user's directory it made, with the
// shipped set behind it: it names both, writes its log book into the user's
// directory, and names a missing picture once over two games.
TEST(DataDirProgram, StartedElsewhereTakJrWorksInTheUsersDirectory) {
    if (!fs::exists(fs::path(LUMA_DATA_DIR) / "demo.lvl")) GTEST_SKIP() << "no data set";
    test::TempDir tmp;
    CopyDataSet("daten");
    fs::remove("daten/held_r1.cel");
    fs::create_directories("start");
    fs::current_path("start");
    const std::string game =
        "key Down\nkey Down\nkey Down\nkey Down\nkey Return\ntype demo.lvl\nkey Return\n"
        "wait 200\npress Escape\nwait 60\nrelease Escape\n";
    std::ofstream("script.txt") << game << game << "wait 100\nshot menue.png\nkey Up\nkey Return\n";

    const std::string data = tmp.path() + "/daten", home = tmp.path() + "/xdg/luma_dat";
    const auto shipped = Contents(data);
    EXPECT_EQ(RunProgram("LUMA_DATA=" + data + " XDG_DATA_HOME=" + tmp.path() + "/xdg",
                         "tak_jr --headless --script script.txt"),
              0);
    const std::string out = Text("out.txt");
    EXPECT_NE(out.find("KBD"), std::string::npos) << out;
    EXPECT_NE(out.find("\nDatenverzeichnis: " + home + "\nMitgelieferte Daten: " + data + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(Text("err.txt"), "Bild fehlt: " + home + "/held_r1.cel\n");
    EXPECT_TRUE(fs::exists(home + "/menue.png")) << "shots go to the user's data directory";
    EXPECT_NE(out.find("\nBildschirmfoto: " + home + "/menue.png\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists("logbuch.dat"));
    const std::string log = Text(home + "/logbuch.dat");
    EXPECT_NE(log.find("Fertig gespielt."), log.rfind("Fertig gespielt.")) << log;
    EXPECT_EQ(Contents(data), shipped);
}

// How a program runs as a user without write rights on a folder of mode 555:
// as it is when it is not root; as "nobody" when it is (root may write
// anywhere); nullopt when neither is possible.
std::optional<std::string> AsUnprivilegedUser() {
    if (geteuid() != 0) return "";
    if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2> /dev/null") != 0)
        return std::nullopt;
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
}

// A data directory nothing can be written into (mode 555 for a user without
// rights; a file system without free inodes): the game starts with what it
// reads, the shipped set behind, plays and edits; it says once on the
// console and in the editor's save box why nothing can be saved, and the
// directory stays as it was.
TEST(DataDirProgram, AnUnwritableDataDirectoryIsReadAndNothingIsLost) {
    if (!fs::exists(fs::path(LUMA_DATA_DIR) / "bau.lvl")) GTEST_SKIP() << "no data set";
    const std::optional<std::string> unprivileged = AsUnprivilegedUser();
    test::TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    CopyDataSet("shipped");
    const std::string home = tmp.path() + "/xdg/luma_dat";
    fs::create_directories(home);
    fs::copy(fs::path(LUMA_DATA_DIR) / "bau.lvl", home + "/mein.lvl");
    test::write_file(home + "/vmm_chkd.dat", {7});
    fs::create_directories("start");
    fs::current_path("start");
    const auto keys = [](std::initializer_list<const char*> names) {
        std::string lines;
        for (const char* name : names) lines += std::string("key ") + name + "\n";
        return lines;
    };
    // "EDITOR", "LEVEL LADEN" mein.lvl, "LEVELNAME AENDERN" neu.lvl, "LEVEL
    // SPEICHERN" (the box), "BEENDEN" without saving; "TESTEN" demo.lvl; "ENDE".
    std::ofstream("script.txt") << keys({"Down", "Down", "Down", "Return", "Down", "Return"}) << "type mein.lvl\n"
                                << keys({"Return", "Down", "Down", "Down", "Down", "Return"}) << "type neu.lvl\n"
                                << keys({"Return", "Down", "Down", "Return", "Space", "Up", "Return", "Down",
                                         "Return", "Down", "Down", "Down", "Down", "Return"})
                                << "type demo.lvl\n"
                                << keys({"Return"}) << "wait 200\npress Escape\nwait 60\nrelease Escape\n"
                                << "wait 100\n"
                                << keys({"Up", "Return"});
    struct Case {
        const char* what;
        std::optional<std::string> prefix;  // in front of the program
        const char* reason;
    };
    const Case cases[] = {
        {"mode 555", unprivileged, "Zugriff verweigert"},
        {"no free inodes", "LUMA_FILE_FAULT=1:inodes ", "Schreibfehler auf Datenträger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.prefix) {
            ADD_FAILURE() << "no way to run as a user without write rights (setpriv)";
            continue;
        }
        fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        const auto before = Contents(home);
        const int code = RunProgram("HOME=" + tmp.path() + " LUMA_DATA=" + tmp.path() + "/shipped XDG_DATA_HOME=" +
                                        tmp.path() + "/xdg " + *c.prefix,
                                    "tak_jr --headless --script script.txt");
        fs::permissions(home, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(code, 0) << Text("err.txt");
        const std::string out = Text("out.txt"), err = Text("err.txt");
        const std::string said = std::string("Datenverzeichnis nicht beschreibbar (") + c.reason + "): gespeichert wird nichts.";
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_EQ(out.find(said), out.rfind(said)) << out;
        EXPECT_NE(err.find(std::string("Level neu.lvl nicht gespeichert: das Datenverzeichnis ist nicht beschreibbar (") +
                           c.reason + ")."),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("existiert nicht"), std::string::npos) << err;
        EXPECT_EQ(err.find("Laufzeitfehler"), std::string::npos) << err;
        EXPECT_EQ(Contents(home), before);
    }
}

// A level saved in the editor under a shipped name lands in the user's
// directory and is the one "TESTEN" plays from then on: saved bau.lvl as
// demo.lvl, the game on demo.lvl looks as the game on bau.lvl did at the same
// moment of an earlier run. The shipped set stays as it was, byte for byte,
// through the save, the screenshots and the log book.
TEST(DataDirProgram, ALevelSavedUnderAShippedNameIsTheUsersFromThenOn) {
    if (!fs::exists(fs::path(LUMA_DATA_DIR) / "bau.lvl")) GTEST_SKIP() << "no data set";
    const test::UserDataDir user;
    const std::string shipped = user.xdg() + "/shipped";
    CopyDataSet(shipped);
    const auto before = Contents(shipped);
    const auto keys = [](std::initializer_list<const char*> names) {
        std::string lines;
        for (const char* name : names) lines += std::string("key ") + name + "\n";
        return lines;
    };
    // "TESTEN" from the start menu after it waited a while, a screenshot, Escape.
    const auto play = [&](const std::string& level, const std::string& shot) {
        return "wait 1000\n" + keys({"Down", "Down", "Down", "Down", "Return"}) + "type " + level + "\n" +
               keys({"Return"}) + "wait 500\nshot " + shot + "\npress Escape\nwait 60\nrelease Escape\n";
    };
    const std::string end = "wait 100\n" + keys({"Up", "Return"});
    std::ofstream("spiel.txt") << play("bau.lvl", "bau.png") << play("demo.lvl", "alt.png") << end;
    // "EDITOR", "LEVEL LADEN" bau.lvl, "LEVELNAME AENDERN" demo.lvl,
    // "LEVEL SPEICHERN", "JA" to "DATEI UEBERSCHREIBEN?", "BEENDEN".
    std::ofstream("edit.txt") << keys({"Down", "Down", "Down", "Return", "Down", "Return"}) << "type bau.lvl\n"
                              << keys({"Return", "Down", "Down", "Down", "Down", "Return"}) << "type demo.lvl\n"
                              << keys({"Return", "Down", "Down", "Return", "Return", "Up", "Return"})
                              << play("demo.lvl", "neu.png") << end;

    const std::string env = "LUMA_DATA=" + shipped + " XDG_DATA_HOME=" + user.xdg();
    ASSERT_EQ(RunProgram(env, "tak_jr --headless --script spiel.txt"), 0) << Text("err.txt");
    ASSERT_EQ(RunProgram(env, "tak_jr --headless --script edit.txt"), 0) << Text("err.txt");

    EXPECT_TRUE(fs::exists("demo.lvl"));
    const std::vector<Byte> neu = test::read_file("neu.png");
    ASSERT_FALSE(neu.empty());
    EXPECT_EQ(neu, test::read_file("bau.png"));
    EXPECT_NE(neu, test::read_file("alt.png"));
    EXPECT_NE(Text("logbuch.dat").find("Fertig gespielt."), std::string::npos);
    EXPECT_EQ(Contents(shipped), before);
}

TEST(DataDirProgram, HelpDescribesTheKeysAndTheDataOrder) {
    test::TempDir tmp;
    EXPECT_EQ(RunProgram("", "tak_jr --help"), 0);
    const std::string out = Text("out.txt");
    size_t at = 0;
    for (const std::string& part : std::vector<std::string>{
             "Strg", "Alt", "Escape", "Enter", "Leertaste", "Tab", "Umschalttaste", "logbuch.dat",
             "1. Datenverzeichnis: das aktuelle Verzeichnis, wenn es lib.pic enthält", platform::home_data_dir(),
             "2. mitgelieferter Datensatz: " + platform::fixed_data_dir(), std::string("--headless")}) {
        const size_t next = out.find(part, at);
        ASSERT_NE(next, std::string::npos) << part << " after " << out.substr(at);
        at = next;
    }
}

}  // namespace
