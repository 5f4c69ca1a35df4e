// lvltool run as a program on hand-built level files.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "level/tak_typs.h"
#include "tests/level_files.h"
#include "tests/test_support.h"

namespace {

using test::LevelBytes;
using test::LevelFileBuilder;

struct ToolRun {
    int code;
    std::string out, err;
};

std::string text_of(const std::string& path) {
    const std::vector<Byte> b = test::read_file(path);
    return std::string(b.begin(), b.end());
}

ToolRun lvltool(const std::string& args) {
    const std::string command = std::string(LUMA_BUILD_DIR) + "/lvltool " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of("out.txt"), text_of("err.txt")};
}

// A level with every kind of chunk in the writer's order.
LevelBytes level(Byte filler) {
    const LevelFileBuilder b(filler);
    LevelBytes f = b.header(2, 1);
    f.chunk(b.pattern("tiles.dat", 1));
    f.chunk(b.ebene("tiles.dat", "vorne", CDraw | CSprites, 1, 1, 2, {3, 0, 4, 9}));
    f.chunk(b.sign(-20, 100, C_Bonus_Sign, CKreis, "geld.cel"));
    f.chunk(b.plat({Word(-3), 2, 300, 400, 10, 20, 150, 160, C_Kreis, 0x8001}, 1, 0x1234, "s.cel", "p.cel"));
    f.chunk(b.wesen({1, 2, Word(-1), 3, 500, 96, G_Hai, GFallen, 4}, "hai.cel"));
    f.chunk(b.held({3, 100, 250, 1000, 7, 2, Word(-4), 5, 40, 300, 1, 18, 12}, "held\"\x81.cel"));
    return f;
}

class LvltoolTest : public ::testing::Test {
protected:
    test::TempDir dir_;
};

TEST_F(LvltoolTest, InfoPrintsEveryChunkInFileOrder) {
    const LevelBytes f = level(0);
    LevelBytes with_unknown = LevelFileBuilder().header(2, 1);
    with_unknown.chunk({9, 0});
    for (size_t i = 0; i < f.chunk_starts.size(); ++i) with_unknown.chunk(f.chunk_at(i));
    test::write_file("demo.lvl", with_unknown.bytes);
    const auto at = [&](size_t i) { return std::to_string(with_unknown.chunk_starts[i]); };

    const ToolRun r = lvltool("info demo.lvl");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "header offset=0 Name=\"demo.lvl\" Ersteller=\"Tester\" Datum=\"15.06.1995\" Kommentar=\"keiner\" dX=2 "
              "dY=1\n"
              "unknown offset=1028 id=9\n"
              "pattern offset=" + at(1) + " Name=\"tiles.dat\"\n"
              "ebene offset=" + at(2) + " PatternName=\"tiles.dat\" EbenenName=\"vorne\" Flags=10 Prioritaet=1 "
              "GranX=1 GranY=2\n"
              "sign offset=" + at(3) + " pX=-20 pY=100 Art=3 Flags=4 EditName=\"geld.cel\"\n"
              "plat offset=" + at(4) + " SchalterX=-3 SchalterY=2 maxX=300 maxY=400 minX=10 minY=20 pX=150 pY=160 "
              "Art=5 Flags=32769 AnAus=1 Counter=4660 SchalterName=\"s.cel\" EditName=\"p.cel\"\n"
              "wesen offset=" + at(5) + " Leben=1 R=2 vX=-1 vY=3 pX=500 pY=96 Art=2 Flags=1 Counter=4 "
              "EditName=\"hai.cel\"\n"
              "held offset=" + at(6) + " Leben=3 Energie=100 Punkte1=250 Punkte2=1000 Punkte3=7 R=2 vX=-4 vY=5 "
              "pX=40 pY=300 Waffe=1 Flags=18 Counter=12 EditName=\"held\\x22\\x81.cel\"\n"
              "summary patterns=1 ebenen=1 signs=1 plats=1 wesen=1 held=yes\n");
}

TEST_F(LvltoolTest, DamagedOrMissingFileEndsWithCodeOne) {
    const LevelBytes f = level(0);
    std::vector<Byte> cut(f.bytes.begin(), f.bytes.begin() + long(f.chunk_starts[3] + 100));
    test::write_file("cut.lvl", cut);
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {Case{"info cut.lvl", "Level cut.lvl ist beschaedigt: Datei endet mitten im Plattform-Block."},
                          Case{"resave cut.lvl out.lvl", "Level cut.lvl ist beschaedigt: Datei endet mitten im Plattform-Block."},
                          Case{"info fehlt.lvl", "Level fehlt.lvl laesst sich nicht oeffnen."}}) {
        const ToolRun r = lvltool(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.message + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists("out.lvl"));
}

TEST_F(LvltoolTest, ResaveWritesTheMeaningfulBytesBack) {
    for (Byte filler : {Byte{0}, Byte{0xEE}}) {
        test::write_file("in.lvl", level(filler).bytes);
        const ToolRun r = lvltool("resave in.lvl out.lvl");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "");  // no start-up lines of the modules
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(test::read_file("out.lvl"), level(0).bytes) << int(filler);
    }
}

TEST_F(LvltoolTest, HelpDocumentsBothCommandsAndWrongUseEndsWithCodeTwo) {
    const ToolRun help = lvltool("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("lvltool info DATEI"), std::string::npos);
    EXPECT_NE(help.out.find("lvltool resave EIN AUS"), std::string::npos);
    for (const char* wrong : {"", "info", "resave a.lvl", "zeige a.lvl"}) EXPECT_EQ(lvltool(wrong).code, 2) << wrong;
}

}  // namespace
