// The tile set converter run as a program, headless, in a temporary directory.
#include <sys/wait.h>

#include <filesystem>

#include "tests/image_files.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Pixel (x, y) of picture number `seed`.
Byte picture_pixel(int seed, size_t x, size_t y) { return Byte(seed * 31 + x * 7 + y * 13); }

// The seed shifts all pixel values, so a tile set cut from the wrong picture shows up in
// expect_tile_set.
void write_picture(const std::string& path, int seed) {
    std::vector<Byte> pixels(320 * 200);
    for (size_t y = 0; y < 200; ++y)
        for (size_t x = 0; x < 320; ++x) pixels[y * 320 + x] = picture_pixel(seed, x, y);
    test::write_file(path, test::image_file(320, 200, pixels, Pic_Magic));
}

// Runs tilecut headless with the arguments; stdout goes to out.txt, stderr to err.txt.
int run_tilecut(const std::string& args, const std::string& env = "") {
    // The shell takes a leading NAME=value in env as a setting for this one command. args is
    // pasted in unquoted, so a caller must quote jokers that tilecut itself is to expand.
    const std::string command = env + " \"" + LUMA_BUILD_DIR + "/tilecut\" --headless " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds the output of the latest run, since each run_tilecut overwrites out.txt and err.txt.
std::string output() { return test::read_text("out.txt"); }
std::string errors() { return test::read_text("err.txt"); }

// Tile n is the square at ((n mod 20) * 16, (n div 20) * 16), rows top first.
void expect_tile_set(const std::string& path, int seed) {
    const std::vector<Byte> dat = test::read_file(path);
    // 240 tiles of 16 x 16 bytes: 20 across and 12 down, so the picture's last 8 rows are not
    // used.
    ASSERT_EQ(dat.size(), 61440u) << path;
    // Two fixed points pin the layout: byte 16 starts the second row of tile 0, byte 256 starts
    // tile 1.
    EXPECT_EQ(dat[16], picture_pixel(seed, 0, 1));
    EXPECT_EQ(dat[256], picture_pixel(seed, 16, 0));
    for (size_t i = 0; i < dat.size(); ++i) {
        // Byte 5380 is tile 21, offset 4: column 1 and row 1 of the tiles, hence pixel (20, 16).
        const size_t n = i / 256, k = i % 256;
        ASSERT_EQ(dat[i], picture_pixel(seed, n % 20 * 16 + k % 16, n / 20 * 16 + k / 16)) << path << " byte " << i;
    }
}

TEST(Tilecut, CutsEveryMatchingPictureIntoATileSet) {
    test::TempDir tmp;
    fs::create_directory("sub");
    write_picture("a.pic", 1);
    write_picture("b.pic", 2);
    write_picture("LEVEL1.PIC", 3);
    write_picture("sub/c.Pic", 4);
    write_picture("ab", 5);
    // The quotes keep the shell from expanding the jokers. Matching ignores case, so '*.pic' also
    // finds LEVEL1.PIC, while ab has no extension and is named outright.
    ASSERT_EQ(run_tilecut("'*.pic' 'sub/*.PIC' ab"), 0) << errors();
    expect_tile_set("a.dat", 1);
    expect_tile_set("b.dat", 2);
    expect_tile_set("LEVEL1.dat", 3);
    expect_tile_set("sub/c.dat", 4);
    expect_tile_set("ab.dat", 5);
    const std::string out = output();
    EXPECT_NE(out.find("] AFS Version 1.03"), std::string::npos);
    // Cuts off the start-up lines printed before the first result.
    const std::string written = out.substr(out.find("a.pic -> "));
    EXPECT_EQ(written,
              "a.pic -> a.dat\nb.pic -> b.dat\nLEVEL1.PIC -> LEVEL1.dat\nsub/c.Pic -> sub/c.dat\nab -> ab.dat\n");
    EXPECT_EQ(errors(), "");
}

TEST(Tilecut, WithoutArgumentsPrintsTheUsageLineOnStderr) {
    test::TempDir tmp;
    write_picture("a.pic", 1);
    // Exit code 2 stands for a wrong call, unlike 1 for pictures that failed.
    EXPECT_EQ(run_tilecut(""), 2);
    EXPECT_EQ(errors(), "tilecut: Argument fehlt\nTILECUT Name (Joker sind erlaubt)\n");
    EXPECT_FALSE(fs::exists("a.dat"));
}

// Each file that cannot be cut or whose tile set cannot be written is named
// with its reason and gets no tile set; the others are cut, and the run ends
// with 1.
TEST(Tilecut, PicturesThatCannotBeCutAreNamedAndWriteNothing) {
    test::TempDir tmp;
    write_picture("gut.pic", 1);
    write_picture("kurz.pic", 2);
    // Half of the pixel rows are cut away while the header still names all 64000 pixels.
    std::filesystem::resize_file("kurz.pic", PicFileHeaderSize + 320 * 100);
    test::write_file("text.pic", {'h', 'i', '\n'});
    fs::create_directory("ordner.pic");
    write_picture("ziel.pic", 3);
    // A directory already holds the name of the tile set, so the picture is readable but its
    // result cannot be put in place.
    fs::create_directory("ziel.dat");
    // The extension is replaced by .dat, so this picture's tile set would have the picture's own
    // name.
    write_picture("selbst.dat", 4);
    const std::map<std::string, std::string> before = test::tree();
    const char* const whys[] = {"fehlt.pic gibt es nicht",
                                "kurz.pic ist zu kurz: der Kopf nennt 64000 Bildpunkte, die Datei enthält 32000",
                                "text.pic ist kein Bild",
                                "ordner.pic ist ein Verzeichnis",
                                "ziel.pic nicht nach ziel.dat geschnitten: Laufzeitfehler 5: Zugriff verweigert",
                                "selbst.dat würde von seinem Kachelsatz überschrieben"};
    // The good picture comes last, which shows that the run goes on after six failures.
    EXPECT_EQ(run_tilecut("fehlt.pic kurz.pic text.pic ordner.pic ziel.pic selbst.dat gut.pic"), 1);
    const std::string err = errors();
    for (const char* why : whys)
        EXPECT_NE(err.find(std::string("tilecut: ") + why + "; keine Kacheldatei geschrieben.\n"), std::string::npos)
            << err;
    // Apart from gut.dat the tree must be as before: sources unchanged, no partial or temporary
    // file left.
    std::map<std::string, std::string> after = test::tree();
    after.erase("gut.dat");
    EXPECT_EQ(after, before);
    expect_tile_set("gut.dat", 1);
    EXPECT_NE(output().find("gut.pic -> gut.dat\n"), std::string::npos);
}

// A full disk stops one tile set, not the run: the others are cut.
TEST(Tilecut, AFullDiskLosesOnlyTheTileSetItHits) {
    test::TempDir tmp;
    write_picture("a.pic", 1);
    write_picture("b.pic", 2);
    // The sixth write of the run fails as if the disk were full. It falls into the tile set of
    // a.pic, and the writes for b.pic work again.
    EXPECT_EQ(run_tilecut("a.pic b.pic", "LUMA_FILE_FAULT=6:full"), 1);
    EXPECT_NE(errors().find("LUMA_FILE_FAULT: write #6"), std::string::npos) << errors();
    EXPECT_NE(errors().find("tilecut: a.pic nicht nach a.dat geschnitten: Laufzeitfehler 101: Schreibfehler auf "
                            "Datenträger; keine Kacheldatei geschrieben.\n"),
              std::string::npos)
        << errors();
    EXPECT_FALSE(fs::exists("a.dat"));
    expect_tile_set("b.dat", 2);
    EXPECT_EQ(test::temporary_files(), std::vector<std::string>{});
}

}  // namespace
