// lvltool run as a program on hand-built level files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "gfx/png_read.h"
#include "level/record_fields.h"
#include "level/tak_typs.h"
#include "tests/image_files.h"
#include "tests/level_files.h"
#include "tests/test_support.h"

namespace {

using test::LevelBytes;
using test::LevelFileBuilder;

// code is the exit status, or -1 if the program did not exit normally, for instance when a signal
// ended it.
struct ToolRun {
    int code;
    std::string out, err;
};

// Runs the program through the shell and waits for it. args go in unquoted, so the shell splits
// them at blanks; env holds assignments placed before the command, such as LUMA_FILE_FAULT=3:full.
// Both streams go to files that the next call overwrites.
ToolRun lvltool(const std::string& args, const std::string& env = "") {
    const std::string command =
        test::HomeHere() + env + " " + std::string(LUMA_BUILD_DIR) + "/lvltool " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_text("out.txt"),
                   test::read_text("err.txt")};
}

// A level with every kind of chunk in the writer's order.
LevelBytes level(Byte filler) {
    const LevelFileBuilder b(filler);
    LevelBytes f = b.header(2, 1);
    f.chunk(b.pattern("tiles.dat", 1));
    // The header says 2 x 1 cells, so the layer carries 4 map bytes: tile 3 with second byte 0,
    // then tile 4 with second byte 9.
    f.chunk(b.ebene("tiles.dat", "vorne", CDraw | CSprites, 1, 1, 2, {3, 0, 4, 9}));
    f.chunk(b.sign(-20, 100, C_Bonus_Sign, CKreis, "geld.cel"));
    // Word(-3) is stored as FD FF and info prints -3, whereas the flags 0x8001 come out as 32769:
    // positions are signed, flags are not.
    f.chunk(b.plat({Word(-3), 2, 300, 400, 10, 20, 150, 160, C_Kreis, 0x8001}, 1, 0x1234, "s.cel", "p.cel"));
    f.chunk(b.wesen({1, 2, Word(-1), 3, 500, 96, G_Hai, GFallen, 4}, "hai.cel"));
    // info has to print the quote and the byte 0x81 as \x22 and \x81. The escape in this literal
    // ends at the dot, which is no hex digit.
    f.chunk(b.held({3, 100, 250, 1000, 7, 2, Word(-4), 5, 40, 300, 1, 18, 12}, "held\"\x81.cel"));
    return f;
}

// What totmx says of level()'s layer, whose cell 2 has a second byte.
const std::string SecondByteNote =
    "lvltool: Ebene vorne: bei 1 Zellen ist das zweite Byte nicht 0; es fällt weg, die Kachel bleibt.\n";

class LvltoolTest : public ::testing::Test {
protected:
    // Relative names in the tests lie in this folder; where the program prints a full path, the
    // expected text is built from path().
    test::TempDir dir_;
};

TEST_F(LvltoolTest, InfoPrintsEveryChunkInFileOrder) {
    const LevelBytes f = level(0);
    LevelBytes with_unknown = LevelFileBuilder().header(2, 1);
    // Identifier 9 without a record, 2 bytes at offset 1028. The tile set follows at 1030, so the
    // reader must step over just the identifier to find it.
    with_unknown.chunk({9, 0});
    for (size_t i = 0; i < f.chunk_starts.size(); ++i) with_unknown.chunk(f.chunk_at(i));
    test::write_file("demo.lvl", with_unknown.bytes);
    // Index 0 is the unknown chunk, so at(1) is the tile set at 1030 and at(2) the layer at 1030 +
    // 2 + 264 + 61440 = 62736.
    const auto at = [&](size_t i) { return std::to_string(with_unknown.chunk_starts[i]); };

    const ToolRun r = lvltool("info demo.lvl");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "header offset=0 Name=\"demo.lvl\" Ersteller=\"Tester\" Datum=\"15.06.1995\" Kommentar=\"keiner\" dX=2 "
              "dY=1\n"
              "unknown offset=1028 id=9\n"
              "pattern offset=" +
                  at(1) +
                  " Name=\"tiles.dat\"\n"
                  "ebene offset=" +
                  at(2) +
                  " PatternName=\"tiles.dat\" EbenenName=\"vorne\" Flags=10 Prioritaet=1 "
                  "GranX=1 GranY=2\n"
                  "sign offset=" +
                  at(3) +
                  " pX=-20 pY=100 Art=3 Flags=4 EditName=\"geld.cel\"\n"
                  "plat offset=" +
                  at(4) +
                  " SchalterX=-3 SchalterY=2 maxX=300 maxY=400 minX=10 minY=20 pX=150 pY=160 "
                  "Art=5 Flags=32769 AnAus=1 Counter=4660 SchalterName=\"s.cel\" EditName=\"p.cel\"\n"
                  "wesen offset=" +
                  at(5) +
                  " Leben=1 R=2 vX=-1 vY=3 pX=500 pY=96 Art=2 Flags=1 Counter=4 "
                  "EditName=\"hai.cel\"\n"
                  "held offset=" +
                  at(6) +
                  " Leben=3 Energie=100 Punkte1=250 Punkte2=1000 Punkte3=7 R=2 vX=-4 vY=5 "
                  "pX=40 pY=300 Waffe=1 Flags=18 Counter=12 EditName=\"held\\x22\\x81.cel\"\n"
                  "summary patterns=1 ebenen=1 signs=1 plats=1 wesen=1 held=yes\n");
}

TEST_F(LvltoolTest, DamagedOrMissingFileEndsWithCodeOne) {
    const LevelBytes f = level(0);
    // chunk_starts[3] is the platform. The cut keeps 100 of its 549 bytes, so the identifier is
    // still read and the record then runs out.
    std::vector<Byte> cut(f.bytes.begin(), f.bytes.begin() + long(f.chunk_starts[3] + 100));
    test::write_file("cut.lvl", cut);
    std::filesystem::create_directory("ordner.lvl");
    struct Case {
        std::string args, message;
    };
    for (const Case& c :
         {Case{"info cut.lvl", "Level cut.lvl ist beschädigt: Datei endet mitten im Plattform-Block."},
          Case{"resave cut.lvl out.lvl", "Level cut.lvl ist beschädigt: Datei endet mitten im Plattform-Block."},
          Case{"info fehlt.lvl", "Level fehlt.lvl lässt sich nicht lesen: Datei nicht gefunden."},
          Case{"info ordner.lvl", "Level ordner.lvl ist ein Verzeichnis."}}) {
        const ToolRun r = lvltool(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, "lvltool: " + c.message + "\n");
    }
    // resave must have read its input to the end before it makes the output, or a damaged level
    // would leave a file behind.
    EXPECT_FALSE(std::filesystem::exists("out.lvl"));
}

TEST_F(LvltoolTest, ResaveWritesTheMeaningfulBytesBack) {
    // With 0xEE the links, pictures and text tails of the input are full of filler. resave must
    // write zeros there, so both turns give the bytes of level(0). The layer's second byte 9 is
    // map data and does come back.
    for (Byte filler : {Byte{0}, Byte{0xEE}}) {
        test::write_file("in.lvl", level(filler).bytes);
        const ToolRun r = lvltool("resave in.lvl out.lvl");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "");  // no start-up lines of the modules
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(test::read_file("out.lvl"), level(0).bytes) << int(filler);
    }
}

// A level out as a map and back through the program: quiet, the files beside
// the map, the level as resave writes it; a map that cannot be a level leaves
// the old file as it was.
TEST_F(LvltoolTest, TmxOutAndBackGivesTheLevelAndRefusalsWriteNothing) {
    test::write_file("in.lvl", level(0xEE).bytes);
    // karten does not exist yet: totmx makes the folder and names the tile set's files after the
    // map.
    const ToolRun out = lvltool("totmx in.lvl karten/demo.tmx");
    EXPECT_EQ(out.code, 0) << out.err;
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err, SecondByteNote);
    for (const char* file : {"karten/demo.tmx", "karten/demo_tiles.tsx", "karten/demo_tiles.png"})
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    const ToolRun back = lvltool("fromtmx karten/demo.tmx back.lvl");
    EXPECT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(back.out + back.err, "");
    const LevelBytes expected = level(0);
    std::vector<Byte> without_second_byte = expected.bytes;
    // The cells follow the 2-byte identifier and the layer record; index 3 among them is the
    // second byte of the second cell.
    without_second_byte[expected.chunk_starts[1] + 2 + TEbeneSize + 3] = 0;  // cell 2: tile 4, second byte 9
    EXPECT_EQ(test::read_file("back.lvl"), without_second_byte);

    std::string map = test::read_text("karten/demo.tmx");
    // 22 is the length of the searched text, so cells points at the first cell's number.
    const size_t cells = map.find("<data encoding=\"csv\">\n") + 22;
    // That number is 4, tile 3 in a set whose numbers start at 1. 2147483652 is 2^31 + 4: the same
    // tile with the top bit, which TMX uses for a horizontal flip.
    map.replace(cells, 1, "2147483652");  // the first cell flipped
    test::write_file("karten/flip.tmx", std::vector<Byte>(map.begin(), map.end()));
    std::string no_hero = test::read_text("karten/demo.tmx");
    // The 11 characters of type="held" become another type: the object stays in the map but is no
    // hero any more.
    no_hero.replace(no_hero.find("type=\"held\""), 11, "type=\"notiz\"");
    test::write_file("karten/ohne.tmx", std::vector<Byte>(no_hero.begin(), no_hero.end()));
    test::write_file("old.lvl", {'a', 'l', 't'});
    // A tile set named by nothing, by a pipe, by a link to itself.
    const std::string named = test::read_text("karten/demo.tmx");
    // 8 steps over source=" to the file name, whose 14 characters are exchanged below.
    const size_t source = named.find("source=\"demo_tiles.tsx\"") + 8;
    for (const auto& [map, tile_set] : {std::pair{"leer", ""}, {"rohr", "rohr.tsx"}, {"kreis", "kreis.tsx"}}) {
        std::string text = named;
        text.replace(source, 14, tile_set);
        test::write_file("karten/" + std::string(map) + ".tmx", std::vector<Byte>(text.begin(), text.end()));
    }
    // Opening a pipe that has no writer waits for one, so the program has to look at the kind of
    // file first; otherwise the test would hang.
    ASSERT_EQ(mkfifo("karten/rohr.tsx", 0600), 0);
    // A relative target is looked up from the link's own folder, so this link leads to itself.
    std::filesystem::create_symlink("kreis.tsx", "karten/kreis.tsx");
    struct Case {
        std::string args, message;
    };
    for (const Case& c :
         {Case{"fromtmx karten/fehlt.tmx old.lvl", "karten/fehlt.tmx lässt sich nicht lesen: Datei nicht gefunden."},
          Case{"fromtmx karten/leer.tmx old.lvl", "karten/leer.tmx: ein Kachelsatz nennt keine Datei (source ist leer)."},
          Case{"fromtmx karten/rohr.tmx old.lvl", "karten/rohr.tsx ist keine Datei, sondern eine Pipe."},
          Case{"fromtmx karten/kreis.tmx old.lvl", "karten/kreis.tsx lässt sich nicht lesen: Verweisschleife."},
          Case{"fromtmx karten/flip.tmx old.lvl",
               "karten/flip.tmx: Ebene vorne: gespiegelte oder gedrehte Kachel in Zeile 1, "
               "Spalte 1; das Spiel kann sie nicht zeichnen."},
          Case{"fromtmx karten/ohne.tmx old.lvl",
               "karten/ohne.tmx: Die Karte hat keinen Helden (ein Objekt vom Typ held); das Spiel kann sie nicht "
               "spielen."}}) {
        const ToolRun r = lvltool(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, "lvltool: " + c.message + "\n");
        EXPECT_EQ(test::read_file("old.lvl"), (std::vector<Byte>{'a', 'l', 't'}));
    }
    // With one argument totmx takes the map's name from the level. fromtmx needs both, and a call
    // with one ends with 2.
    EXPECT_EQ(lvltool("totmx in.lvl").code, 0);  // to in.tmx here
    EXPECT_TRUE(std::filesystem::exists("in.tmx"));
    EXPECT_EQ(lvltool("fromtmx in.tmx").code, 2);
}

// An output that is the same file as an input, by whatever name, would
// destroy it: a wrong call, and every file stays as it was.
TEST_F(LvltoolTest, AnOutputThatIsAnInputIsRefused) {
    test::write_file("in.lvl", level(0).bytes);
    std::filesystem::create_symlink("in.lvl", "link.lvl");
    // Makes in.tmx, in_tiles.tsx and in_tiles.png, which later cases use as inputs.
    ASSERT_EQ(lvltool("totmx in.lvl").code, 0);
    const std::map<std::string, std::string> before = test::tree();
    const std::string here = dir_.path() + "/";
    struct Case {
        std::string args, out, in;
    };
    // The palette and the files a map refers to count as inputs too, even where the call does not
    // name them as such. render and fromtmx repeat a name as typed, such as ./link.lvl, while
    // totmx prints the full path.
    for (const Case& c :
         {Case{"render in.lvl in.lvl", "in.lvl", "in.lvl"}, Case{"render in.lvl ./link.lvl", "./link.lvl", "in.lvl"},
          Case{"totmx link.lvl ./in.lvl", here + "in.lvl", here + "link.lvl"},
          Case{"totmx in.lvl in_tiles.png --palette in_tiles.png", here + "in_tiles.png", here + "in_tiles.png"},
          Case{"fromtmx in.tmx in.tmx", "in.tmx", "in.tmx"},
          Case{"fromtmx in.tmx in_tiles.tsx", "in_tiles.tsx", "in_tiles.tsx"},
          Case{"fromtmx in.tmx in_tiles.png", "in_tiles.png", "in_tiles.png"}}) {
        const ToolRun r = lvltool(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_EQ(r.err,
                  "lvltool: " + c.out + " ist dieselbe Datei wie die Eingabe " + c.in + "; nichts geschrieben.\n");
        EXPECT_EQ(test::tree(), before) << c.args;
    }
}

// A file beside the map that a person changed stays: the new one goes under
// a free name the map refers to, said on stderr, and is taken again by the
// next run; --force replaces it. The same for fromtmx's new tile sets.
TEST_F(LvltoolTest, FilesBesideTheMapNeverReplaceAPersonsOwn) {
    test::write_file("in.lvl", level(0).bytes);
    ASSERT_EQ(lvltool("totmx in.lvl").code, 0);
    const std::string made = test::read_text("in_tiles.tsx"), mine = made + "<!-- von Hand -->\n";
    test::write_file("in_tiles.tsx", std::vector<Byte>(mine.begin(), mine.end()));
    const std::string here = dir_.path() + "/";
    const std::string note = SecondByteNote + "lvltool: " + here +
                             "in_tiles.tsx gibt es schon mit anderem Inhalt und bleibt; die neue "
                             "Datei heißt " +
                             here + "in_tiles-2.tsx.\n";
    struct Case {
        std::string args, err, source;
    };
    // The order matters: the first run makes in_tiles-2.tsx, the second finds it with the right
    // content and takes it again, and --force then overwrites the edited in_tiles.tsx.
    for (const Case& c : {Case{"totmx in.lvl", note, "in_tiles-2.tsx"}, Case{"totmx in.lvl", note, "in_tiles-2.tsx"},
                          Case{"totmx in.lvl --force", SecondByteNote, "in_tiles.tsx"}}) {
        const ToolRun r = lvltool(c.args);
        EXPECT_EQ(r.code, 0) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_NE(test::read_text("in.tmx").find("source=\"" + c.source + "\""), std::string::npos) << c.args;
        EXPECT_EQ(test::read_text(c.source), made);
        EXPECT_FALSE(std::filesystem::exists("in_tiles-3.tsx"));
    }

    // Without its name the tile set is a new one of the level: tiles.dat beside the map.
    std::string unnamed = test::read_text("in_tiles.tsx");
    // Cuts from the start of the property to the end of its line, newline included. The --force
    // run has put the generated file back, so this is its one change.
    const size_t name = unnamed.find("<property name=\"Name\"");
    unnamed.erase(name, unnamed.find('\n', name) + 1 - name);
    test::write_file("in_tiles.tsx", std::vector<Byte>(unnamed.begin(), unnamed.end()));
    test::write_file("tiles.dat", {'e', 'i', 'g', 'e', 'n'});
    const ToolRun r = lvltool("fromtmx in.tmx back.lvl");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "lvltool: tiles.dat gibt es schon mit anderem Inhalt und bleibt; die neue Datei heißt "
              "tiles-2.dat.\n");
    EXPECT_EQ(test::read_file("tiles.dat"), (std::vector<Byte>{'e', 'i', 'g', 'e', 'n'}));
    EXPECT_EQ(test::read_file("tiles-2.dat").size(), size_t(PatternBytes));
    // The free name must reach the level as well: the layer refers to its tile set by name, so
    // both records have to say tiles-2.dat.
    const std::string info = lvltool("info back.lvl").out;
    EXPECT_NE(info.find("pattern offset=1028 Name=\"tiles-2.dat\""), std::string::npos) << info;
    EXPECT_NE(info.find("PatternName=\"tiles-2.dat\""), std::string::npos) << info;
}

// Each file operation failing in turn: a conversion has written every one of
// its files, or it ends with 1 and the folder is as it was, with no
// temporary file, no new tile set and no new folder in it.
TEST_F(LvltoolTest, AConversionWritesAllItsFilesOrNone) {
    test::write_file("in.lvl", level(0).bytes);
    ASSERT_EQ(lvltool("totmx in.lvl karte/in.tmx").code, 0);
    // Without the name, fromtmx has to write karte/tiles.dat in addition to out.lvl, so a failing
    // run has more than one file to undo.
    std::string unnamed = test::read_text("karte/in_tiles.tsx");
    const size_t name = unnamed.find("<property name=\"Name\"");
    unnamed.erase(name, unnamed.find('\n', name) + 1 - name);
    test::write_file("karte/in_tiles.tsx", std::vector<Byte>(unnamed.begin(), unnamed.end()));
    for (const std::string command : {"totmx in.lvl neu/in.tmx", "fromtmx karte/in.tmx out.lvl"}) {
        std::string hit;
        ASSERT_EQ(lvltool(command).code, 0) << command;
        // An undisturbed run shows the folder after success. Its products are then removed to
        // record the folder as each turn below finds it.
        const std::map<std::string, std::string> whole = test::tree();
        for (const char* made : {"neu", "out.lvl", "karte/tiles.dat"}) std::filesystem::remove_all(made);
        const std::map<std::string, std::string> before = test::tree();
        // n is the file operation that fails. Once it lies past the last one of the run, stderr no
        // longer mentions the fault, hit gets "no fault" and the loop ends; 1000 stops a run that
        // never gets there.
        for (int n = 1; n < 1000 && hit.find("no fault") == std::string::npos; ++n) {
            const ToolRun r = lvltool(command, "LUMA_FILE_FAULT=" + std::to_string(n) + ":full");
            hit += r.err.find("LUMA_FILE_FAULT") == std::string::npos ? "no fault" : r.err;
            EXPECT_EQ(test::tree(), r.code == 0 ? whole : before) << command << " " << n << r.err;
            // What a successful turn made would otherwise still be there in the next and upset the
            // comparison with before. Removing a name that does not exist is no error.
            for (const char* made : {"neu", "out.lvl", "karte/tiles.dat"}) std::filesystem::remove_all(made);
        }
        // Guards the loop itself: had no fault struck, the comparisons above would hold without
        // testing anything.
        for (const char* operation : {"create", "write", "close", "rename"})
            EXPECT_NE(hit.find(std::string("LUMA_FILE_FAULT: ") + operation), std::string::npos) << operation;
    }
}

// In a folder the user may not write, totmx ends with 1 naming its first
// output, and makes no data directory of its own. Run as a user without
// write rights there (root writes anywhere).
TEST_F(LvltoolTest, AFolderThatCannotBeWrittenEndsWithOneNamingTheOutput) {
    test::write_file("in.lvl", level(0).bytes);
    std::filesystem::create_directories("share");
    std::filesystem::create_directory("nur_lesen");
    // The other user has to pass through the test folder and may write into share, so share
    // staying empty is the program's doing and not a lack of rights.
    for (const char* dir : {".", "share"}) ASSERT_EQ(chmod(dir, 0777), 0);
    ASSERT_EQ(chmod("nur_lesen", 0555), 0);
    // Mode 0555 does not hold root back, so root starts the program under the unprivileged id
    // 65534. The calling shell still opens ../err.txt itself.
    const std::string as_user = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // lvltool() changes neither folder nor user, so the command is put together here. The map
    // belongs in the current folder, not beside the input one level up.
    const std::string command = "cd nur_lesen && " + as_user + "env XDG_DATA_HOME=" + dir_.path() + "/share " +
                                LUMA_BUILD_DIR + "/lvltool totmx ../in.lvl 2>../err.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(test::read_text("err.txt"), SecondByteNote + "lvltool: " + dir_.path() +
                                              "/nur_lesen/in_tiles.png nicht geschrieben: Laufzeitfehler 5: Zugriff "
                                              "verweigert.\n");
    EXPECT_TRUE(std::filesystem::is_empty("nur_lesen"));
    EXPECT_TRUE(std::filesystem::is_empty("share"));
}

TEST_F(LvltoolTest, HelpDocumentsBothCommandsAndWrongUseEndsWithCodeTwo) {
    const ToolRun help = lvltool("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("lvltool info DATEI"), std::string::npos);
    EXPECT_NE(help.out.find("lvltool resave EIN AUS"), std::string::npos);
    EXPECT_NE(help.out.find("lvltool render EIN AUS.png [--layer NAME]"), std::string::npos);
    // There is no a.lvl here, and a missing level would give 1: the 2 shows that the arguments are
    // judged before a file is read.
    for (const char* wrong : {"", "info", "resave a.lvl", "zeige a.lvl", "render a.lvl", "render a.lvl b.png c",
                              "render a.lvl b.png --layer", "render --layer x --layer y a.lvl b.png"})
        EXPECT_EQ(lvltool(wrong).code, 2) << wrong;
}

// The names of a record's fields as Walk_Fields gives them, links left out.
struct FieldNames {
    std::vector<std::string> names;
    void Number(const char* Name, const auto&) { names.push_back(Name); }
    void Flag(const char* Name, const auto&) { names.push_back(Name); }
    void Text(const char* Name, const auto&) { names.push_back(Name); }
    void Link(const char*) {}
};

// The names come in the order in which Walk_Fields visits the fields. FieldNames ignores the
// values, so an empty record will do.
template <class R> std::vector<std::string> names_of() {
    const R record{};
    FieldNames f;
    Walk_Fields(f, record);
    return f.names;
}

// The field names of Kind's line in the help, after "offset=", with the
// lines that continue it (13 spaces in).
std::vector<std::string> help_names(const std::string& help, const std::string& kind) {
    const std::string continued = "\n" + std::string(13, ' ');
    std::string text;
    // at stands on the newline before a line, so the pieces stay separated when they are joined. A
    // kind without a line in the help gives an empty list, which then fails the comparison.
    for (size_t at = help.find("\n        " + kind + " offset="); at != std::string::npos;) {
        const size_t end = help.find('\n', at + 1);
        text += help.substr(at, end - at);
        // Goes on while the next line begins with 13 blanks; the line of another kind has eight
        // and ends the loop.
        at = help.compare(end, continued.size(), continued) == 0 ? end : std::string::npos;
    }
    std::vector<std::string> names;
    // A word with an equals sign gives the part before it, so pX=5 would give pX. offset is the
    // chunk's place in the file, not a field of the record.
    std::istringstream words(text);
    for (std::string word; words >> word;)
        if (const size_t eq = word.find('='); eq != std::string::npos && word.substr(0, eq) != "offset")
            names.push_back(word.substr(0, eq));
    return names;
}

// The order is compared too, so a field added to a record or moved within it fails here until the
// help follows.
TEST_F(LvltoolTest, HelpNamesTheFieldsOfEachRecordAsInfoPrintsThem) {
    const std::string help = lvltool("--help").out;
    EXPECT_EQ(help_names(help, "header"), names_of<TLevel>());
    EXPECT_EQ(help_names(help, "pattern"), names_of<TPGrafik>());
    EXPECT_EQ(help_names(help, "ebene"), names_of<TEbene>());
    EXPECT_EQ(help_names(help, "sign"), names_of<TSign>());
    EXPECT_EQ(help_names(help, "plat"), names_of<TPlat>());
    EXPECT_EQ(help_names(help, "held"), names_of<THeld>());
    EXPECT_EQ(help_names(help, "wesen"), names_of<TWesen>());
}

// ---------------------------------------------------------------- render

constexpr Word RenderCellsX = 22, RenderCellsY = 13;  // four windows of 20 x 12 cells
// 352 x 208 pixels. One window covers 320 x 192, so the level reaches 32 pixels past it to the
// right and 16 below.
constexpr int RenderWidth = 16 * RenderCellsX, RenderHeight = 16 * RenderCellsY;
constexpr Byte Ink = 252;  // the first of the brightest test colours

struct TestLayer {
    std::string set, name;
    Byte seed;  // of the tile set; 0: the level does not hold it
    Word flags;
    std::vector<Byte> tiles;  // per cell, row by row
};

struct TestCel {
    std::string name;
    int width, height;
    std::vector<Byte> pixels;  // 0 transparent
};

// A cel whose pixels are c and, in a chequered pattern, 0.
TestCel test_cel(const std::string& name, int width, int height, Byte c) {
    // Every third pixel in row order is 0, starting with the first. At width 9 that gives columns;
    // at width 10 the gaps shift from row to row.
    TestCel cel{name, width, height, std::vector<Byte>(size_t(width * height), c)};
    for (size_t i = 0; i < cel.pixels.size(); i += 3) cel.pixels[i] = 0;
    return cel;
}

const TestCel Schild = test_cel("schild.cel", 9, 7, 11), HeldCel = test_cel("held.cel", 6, 10, 22),
              PlatCel = test_cel("plat.cel", 10, 4, 33), Hebel = test_cel("hebel.cel", 5, 5, 44);

std::vector<TestLayer> render_layers() {
    std::vector<TestLayer> layers = {
        {"a.dat", "A", 1, CDraw | CBack, {}},     // every cell opaque, tile 0 too
        {"b.dat", "B", 2, CDraw | CSprites, {}},  // the tiles that are not 0, colour 0 transparent
        {"weg.dat", "C", 0, CDraw, {}},           // a tile set the level does not hold
        {"b.dat", "D", 2, CSolid, {}},            // not drawn
    };
    for (int r = 0; r < RenderCellsY; ++r)
        for (int c = 0; c < RenderCellsX; ++c) {
            layers[0].tiles.push_back(Byte((c + 3 * r) % 245));  // 240 and above drawn as tile 0
            // About one cell in four gets a tile. In row 0, column 4 gives 28 % 4 = 0 and tile 4,
            // while columns 1 to 3 stay 0 and let layer A show through.
            layers[1].tiles.push_back((c * 7 + r * 5) % 4 == 0 ? Byte((c + 13 * r) % 250) : 0);
            layers[2].tiles.push_back(1);
            layers[3].tiles.push_back(Byte(c + r + 1));
        }
    return layers;
}

// The level file: the layers with GranX 2 and GranY 3, a sign across the
// windows' seam at x 320 and one at the level's left edge, the hero across
// the seam at y 192, a creature whose picture is missing, and a platform
// with its switch and range.
LevelBytes render_level() {
    const LevelFileBuilder b;
    LevelBytes f = b.header(RenderCellsX, RenderCellsY);
    f.chunk(b.pattern("a.dat", 1));
    f.chunk(b.pattern("b.dat", 2));
    // No tile set chunk was written for weg.dat, so layer C refers to a missing one. A cell is its
    // tile and a second byte of 0.
    for (const TestLayer& l : render_layers()) {
        std::vector<Byte> cells;
        for (Byte t : l.tiles) cells.insert(cells.end(), {t, 0});
        f.chunk(b.ebene(l.set, l.name, l.flags, 1, 2, 3, cells));
    }
    // The picture is 9 wide and centred: this sign covers x 314 to 322. The next one starts at -6,
    // so just its last three columns are visible.
    f.chunk(b.sign(318, 100, C_Info_Sign, 0, Schild.name));
    f.chunk(b.sign(-2, 3, C_Info_Sign, 0, Schild.name));
    // Switch at (330, 150), range x 150 to 340 and y 40 to 180, platform at (200, 60); the record
    // puts the maxima before the minima.
    f.chunk(b.plat({330, 150, 340, 180, 150, 40, 200, 60, C_LR, 0}, 0, 0, Hebel.name, PlatCel.name));
    f.chunk(b.wesen({1, 0, 0, 0, 100, 100, G_Hai, 0, 0}, "fehlt.cel"));
    // The picture is 10 high and ends above y 195, so it covers rows 185 to 194.
    f.chunk(b.held({3, 100, 0, 0, 0, 0, 0, 0, 40, 195, 0, 0, 0}, HeldCel.name));
    return f;
}

// The picture composed pixel by pixel: the layers in order, at the sprite
// layer the entities as the editor places them.
std::vector<Byte> reference_render(const std::string& only) {
    std::vector<Byte> canvas(size_t(RenderWidth * RenderHeight), 0);
    const auto put = [&](int x, int y, Byte c) {
        if (x >= 0 && y >= 0 && x < RenderWidth && y < RenderHeight) canvas[size_t(y * RenderWidth + x)] = c;
    };
    const auto cel = [&](const TestCel& p, int left, int top) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (const Byte c = p.pixels[size_t(y * p.width + x)]) put(left + x, top + y, c);
    };
    for (const TestLayer& l : render_layers()) {
        if (!only.empty() && l.name != only) continue;
        // A layer asked for by name is drawn even without CDraw. That is how --layer D gives a
        // picture although the whole level leaves D out.
        const Word flags = only.empty() ? l.flags : Word(l.flags | CDraw);
        for (int y = 0; l.seed && (flags & CDraw) && y < RenderHeight; ++y)
            for (int x = 0; x < RenderWidth; ++x) {
                Byte t = l.tiles[size_t(y / 16 * RenderCellsX + x / 16)];
                // A tile set's 61440 bytes hold 240 tiles of 256 bytes, so a number from 240 up
                // has no picture in it.
                if (t >= 240) t = 0;
                if (t == 0 && !(flags & CBack)) continue;
                // 256 bytes a tile, 16 a row. Pixel (17, 2) of layer A lies in tile 1: at = 256 +
                // 32 + 1 = 289, and its byte is 289 * 31 + 1 = 8960, which wraps to 0. A writes
                // that 0 too, because of CBack.
                const size_t at = size_t(t) * 256 + size_t(y % 16) * 16 + size_t(x % 16);
                const Byte p = LevelFileBuilder::tile_byte(at, l.seed);
                if (p || (flags & (CBack | CSolid))) put(x, y, p);
            }
        // The entities follow the sprite layer's tiles at once and so lie over A and B. If another
        // layer is asked for alone, they are left out.
        if (!(flags & CSprites)) continue;
        // Centred by whole-number halves, 9 / 2 = 4 and 7 / 2 = 3. The hero alone stands on his
        // position, with his full height above it. The creature has no picture and leaves nothing.
        cel(Schild, 318 - 4, 100 - 3);
        cel(Schild, -2 - 4, 3 - 3);
        cel(HeldCel, 40 - 3, 195 - 10);
        cel(PlatCel, 200 - 5, 60 - 2);
        cel(Hebel, 330 - 2, 150 - 2);
        // The frame of the platform's range, both ends included, goes over the pictures.
        for (int x = 150; x <= 340; ++x) put(x, 40, Ink), put(x, 180, Ink);
        for (int y = 40; y <= 180; ++y) put(150, y, Ink), put(340, y, Ink);
    }
    return canvas;
}

class LvltoolRender : public LvltoolTest {
protected:
    void SetUp() override {
        // png_pixels expects this picture's palette in the PNG. fehlt.cel is not written, so the
        // creature's picture is missing.
        test::write_file("lib.pic", test::image_file(320, 200, test::pattern_pixels(320, 200), Pic_Magic));
        for (const TestCel& c : {Schild, HeldCel, PlatCel, Hebel})
            test::write_file(c.name, test::image_file(Word(c.width), Word(c.height), c.pixels));
        test::write_file("x.lvl", render_level().bytes);
    }

    // The PNG's pixels, with its palette checked against lib.pic's.
    static std::vector<Byte> png_pixels(const std::string& path) {
        const std::vector<Byte> file = test::read_file(path);
        const PngRead png = Decode_Png(file.data(), file.size(), 1 << 20);
        EXPECT_TRUE(png.ok && png.picture.indexed) << png.why;
        EXPECT_EQ(png.picture.width, RenderWidth);
        EXPECT_EQ(png.picture.height, RenderHeight);
        for (size_t i = 0; png.ok && i < 768; ++i) {
            // The source has 6 bits a colour part. Repeating the top two bits below spreads them
            // over the full byte: 63 becomes 255 and 32 becomes 130.
            const Byte six = test::palette_byte(i / 3, i % 3);
            EXPECT_EQ(png.picture.palette[i], six << 2 | six >> 4);
        }
        return png.picture.pixels;
    }
};

TEST_F(LvltoolRender, TheWholeLevelIsComposedAsTheReference) {
    const std::string missing_picture = "Bild fehlt: " + dir_.path() + "/fehlt.cel\n";
    struct Case {
        std::string layer, err;
    };
    // The missing picture is reported whichever layer is asked for, the missing tile set just when
    // layer C is among those to be drawn.
    for (const Case& c : {Case{"", missing_picture + "lvltool: Kachelsatz fehlt: weg.dat (Ebene C)\n"},
                          Case{"B", missing_picture}, Case{"D", missing_picture}}) {
        const ToolRun r = lvltool("render x.lvl x.png" + (c.layer.empty() ? "" : " --layer " + c.layer));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        const std::vector<Byte> expected = reference_render(c.layer), got = png_pixels("x.png");
        // Bounded by both sizes, since png_pixels reports a wrong size without stopping. ASSERT
        // ends at the first wrong pixel instead of printing up to 73216 of them.
        for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i])
                << "layer " << c.layer << " pixel (" << i % RenderWidth << ", " << i / RenderWidth << ")";
    }
    // The message about the picture comes before the one about the layer, so the level is already
    // loaded when the name is looked up.
    const ToolRun r = lvltool("render x.lvl y.png --layer Z");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, missing_picture + "lvltool: Level x.lvl hat keine Ebene Z.\n");
    EXPECT_FALSE(std::filesystem::exists("y.png"));
}

// Each file operation failing in turn: the render ends with 1 and leaves the
// old picture as it was, or it has written the new one whole.
TEST_F(LvltoolRender, AFailedWriteLeavesNoOutput) {
    ASSERT_EQ(lvltool("render x.lvl x.png").code, 0);
    const std::vector<Byte> whole = test::read_file("x.png"), old{'a', 'l', 't'};
    std::string hit;
    // Ends as in the conversion test, when n lies past the last file operation of a render.
    for (int n = 1; n < 100 && hit.find("no fault") == std::string::npos; ++n) {
        // Put back in each turn, so a failed run is compared with these bytes and not with the
        // picture of an earlier turn.
        test::write_file("x.png", old);
        const ToolRun r = lvltool("render x.lvl x.png", "LUMA_FILE_FAULT=" + std::to_string(n) + ":full");
        hit += r.err.find("LUMA_FILE_FAULT") == std::string::npos ? "no fault" : r.err;
        EXPECT_EQ(test::read_file("x.png"), r.code == 0 ? whole : old) << n;
        EXPECT_TRUE(r.code == 0 || r.err.find("x.png nicht geschrieben: Laufzeitfehler") != std::string::npos) << r.err;
        EXPECT_EQ(test::temporary_files(), std::vector<std::string>{}) << n;
    }
    for (const char* operation : {"create", "write", "close", "rename"})
        EXPECT_NE(hit.find(std::string("LUMA_FILE_FAULT: ") + operation), std::string::npos) << operation;
}

}  // namespace
