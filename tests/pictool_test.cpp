// pictool run as a program on hand-built pictures, tile sets and PNG files.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/image_files.h"
#include "tests/png_files.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PaletteAt = 32;
constexpr size_t MonPaletteBytes = 768;

struct ToolRun {
    int code;
    std::string err;
};

// Runs a program of the build with the arguments; env goes in front.
ToolRun run(const std::string& program, const std::string& args, const std::string& env = "") {
    const std::string command = test::HomeHere() + env + " \"" + std::string(LUMA_BUILD_DIR) + "/" + program + "\" " +
                                args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_text("err.txt")};
}

ToolRun pictool(const std::string& args, const std::string& env = "") { return run("pictool", args, env); }

// A palette of the test colours; reversed: colour c = the test colour 255 - c.
std::vector<Byte> test_palette(bool reversed = false) {
    std::vector<Byte> p(MonPaletteBytes);
    for (size_t i = 0; i < p.size(); ++i) p[i] = test::palette_byte(reversed ? 255 - i / 3 : i / 3, i % 3);
    return p;
}

// The master palette the tests put into lib.pic.
std::vector<Byte> master_palette() { return test_palette(); }

void write_lib_pic() {
    std::vector<Byte> lib = test::image_file(320, 200, test::pattern_pixels(320, 200), Pic_Magic);
    const std::vector<Byte> palette = master_palette();
    std::copy(palette.begin(), palette.end(), lib.begin() + PaletteAt);
    test::write_file("lib.pic", lib);
}

// The bytes of a cel or picture file as pictool writes it back: pX, pY and
// the reserved bytes 0, the palette as given.
std::vector<Byte> written_back(std::vector<Byte> file, const std::vector<Byte>& palette) {
    std::fill(file.begin() + 6, file.begin() + 10, Byte{0});
    std::fill(file.begin() + 16, file.begin() + PaletteAt, Byte{0});
    std::copy(palette.begin(), palette.end(), file.begin() + PaletteAt);
    return file;
}

// A 13 x 7 cel whose every fifth pixel is 0.
std::vector<Byte> cel_pixels() {
    std::vector<Byte> p = test::pattern_pixels(13, 7);
    for (size_t i = 0; i < p.size(); i += 5) p[i] = 0;
    return p;
}

Byte six_to_eight(int v) { return Byte(v << 2 | v >> 4); }

bool holds(const std::vector<Byte>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class PictoolTest : public ::testing::Test {
protected:
    void SetUp() override { write_lib_pic(); }
    test::TempDir dir_;
};

// Out to PNG and back in gives the same pixels and palette; the PNG of a cel
// has index 0 transparent, and a cel with an all-black palette is shown with
// the master palette, which it then keeps.
TEST_F(PictoolTest, PicturesCelsAndIntroPicturesComeBackFromPng) {
    std::vector<Byte> mon = test_palette();
    const std::vector<Byte> mon_pixels = test::pattern_pixels(320, 200);
    mon.insert(mon.end(), mon_pixels.begin(), mon_pixels.end());
    const std::vector<Byte> cel = test::image_file(13, 7, cel_pixels());
    const std::vector<Byte> black = written_back(cel, std::vector<Byte>(MonPaletteBytes, 0));
    struct Case {
        std::string name;
        std::vector<Byte> file, back;
    };
    const Case cases[] = {
        {"bild.pic", test::image_file(320, 192, test::pattern_pixels(320, 192), Pic_Magic), {}},
        {"figur.cel", cel, written_back(cel, test_palette())},
        {"schwarz.cel", black, written_back(cel, master_palette())},
        {"titel.mon", mon, mon},
    };
    for (const Case& c : cases) {
        test::write_file(c.name, c.file);
        const std::string back = "back" + c.name.substr(c.name.size() - 4);
        ASSERT_EQ(pictool("topng " + c.name + " x.png").code, 0) << c.name << test::read_text("err.txt");
        ASSERT_EQ(pictool("frompng x.png " + back).code, 0) << c.name << test::read_text("err.txt");
        EXPECT_EQ(test::read_file(back), c.back.empty() ? written_back(c.file, test_palette()) : c.back) << c.name;
        EXPECT_EQ(holds(test::read_file("x.png"), "tRNS"), c.name.ends_with(".cel")) << c.name;
        EXPECT_EQ(test::read_text("err.txt"), "");
    }
}

// The sheet of a tile set, made a picture and cut again, is the same tile set.
TEST_F(PictoolTest, ATileSetExportedAndCutAgainIsTheSame) {
    std::vector<Byte> set(61440);
    for (size_t i = 0; i < set.size(); ++i) set[i] = Byte(i * 7 + i / 256 * 13);
    test::write_file("kacheln.dat", set);
    ASSERT_EQ(pictool("tiles kacheln.dat bogen.png").code, 0) << test::read_text("err.txt");
    ASSERT_EQ(pictool("frompng bogen.png neu.pic").code, 0) << test::read_text("err.txt");
    ASSERT_EQ(run("tilecut", "--headless neu.pic").code, 0) << test::read_text("err.txt");
    EXPECT_EQ(test::read_file("neu.dat"), set);
    const std::vector<Byte> pic = test::read_file("neu.pic");
    EXPECT_EQ(std::vector<Byte>(pic.begin() + PaletteAt, pic.begin() + PaletteAt + MonPaletteBytes), master_palette());
}

// Opaque pixels take the nearest entry (never 0 in a cel) and are counted
// when the palette lacks their colour; alpha below 128 gives index 0.
TEST_F(PictoolTest, TrueColourIsMappedToTheNearestEntry) {
    std::vector<Byte> pal = test::image_file(1, 1, {1});
    const auto colour = [](size_t c, Byte alpha) {
        const auto eight = [&](size_t k) { return six_to_eight(test::palette_byte(c, k)); };
        return std::array<Byte, 4>{eight(0), eight(1), eight(2), alpha};
    };
    struct Pixel {
        std::array<Byte, 4> rgba;
        Byte pic, cel;
    };
    const Pixel pixels[] = {
        {colour(200, 255), 200, 200},  // in the palette
        {colour(200, 128), 200, 200},  // opaque enough
        {colour(200, 127), 0, 0},      // transparent
        {colour(0, 255), 0, 1},        // colour 0: in a cel the nearest other one
        {{21, 236, 4, 255}, 5, 5},     // colour 5 is (20, 235, 4)
        {{0, 0, 0, 0}, 0, 0},
    };
    std::vector<std::array<Byte, 4>> rgba(320, colour(200, 255));  // a .pic is 320 wide
    for (size_t i = 0; i < std::size(pixels); ++i) rgba[i] = pixels[i].rgba;
    test::write_file("pal.cel", pal);
    test::write_file("farben.png", test::rgba_png(int(rgba.size()), 1, rgba));
    for (const char* out : {"x.pic", "x.cel"}) {
        const bool cel = std::string(out) == "x.cel";
        const ToolRun r = pictool(std::string("frompng farben.png ") + out + " --palette pal.cel");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, std::string("pictool: ") + (cel ? "2" : "1") +
                             " Bildpunkte von farben.png hatten keine Farbe der Palette und bekamen die nächste.\n");
        const std::vector<Byte> file = test::read_file(out);
        ASSERT_EQ(file.size(), PicFileHeaderSize + rgba.size()) << out;
        for (size_t i = 0; i < std::size(pixels); ++i)
            EXPECT_EQ(file[PicFileHeaderSize + i], cel ? pixels[i].cel : pixels[i].pic) << out << " pixel " << i;
    }
}

// An 8-bit palette PNG of width x height pixels of index 0.
std::vector<Byte> blank_png(int width, int height) {
    test::PngLayout layout{width, height, test::Palette, 8, false, {0, 0, 0}, {}};
    return test::png_file(layout, std::vector<uint16_t>(size_t(width) * size_t(height), 0));
}

TEST_F(PictoolTest, SizesTheFormatCannotHoldAreRefused) {
    struct Case {
        int width, height;
        const char* out;
        const char* refusal;  // "" for a size that fits
    };
    const Case cases[] = {
        {321, 200, "x.pic", "ein Bild (.pic) ist 320 Bildpunkte breit und höchstens 200 hoch"},
        {320, 201, "x.pic", "ein Bild (.pic) ist 320 Bildpunkte breit und höchstens 200 hoch"},
        {320, 200, "x.pic", ""},
        {320, 199, "x.mon", "ein Introbild (.mon) ist genau 320 x 200 Bildpunkte groß"},
        {256, 256, "x.cel", "ein Cel (.cel) hat höchstens 65535 Bildpunkte"},
        {255, 257, "x.cel", ""},
    };
    for (const Case& c : cases) {
        test::write_file("in.png", blank_png(c.width, c.height));
        const ToolRun r = pictool(std::string("frompng in.png ") + c.out);
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        if (*c.refusal) {
            EXPECT_EQ(r.code, 1) << size;
            EXPECT_EQ(r.err, "pictool: in.png ist " + size + " Bildpunkte groß; " + c.refusal + ".\n");
            EXPECT_FALSE(fs::exists(c.out)) << size;
        } else {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(fs::file_size(c.out), PicFileHeaderSize + size_t(c.width) * size_t(c.height)) << size;
        }
        fs::remove(c.out);
    }
}

// The pixels of the cel frompng makes of an indexed PNG.
std::vector<Byte> png_indices(const std::string& png) {
    EXPECT_EQ(pictool("frompng " + png + " back.cel").code, 0) << test::read_text("err.txt");
    const std::vector<Byte> cel = test::read_file("back.cel");
    return std::vector<Byte>(cel.begin() + std::min(cel.size(), PicFileHeaderSize), cel.end());
}

// An icon is the cel's topmost square, enlarged by a whole factor and
// centred, or reduced: a block mostly transparent stays so, others take the
// entry nearest their opaque pixels' mean (black and white give grey).
TEST_F(PictoolTest, AnIconIsTheCelsTopSquareScaledWhole) {
    std::vector<Byte> palette(MonPaletteBytes, 0);
    std::fill_n(palette.begin() + 6, 3, Byte{63});  // 2: white
    std::fill_n(palette.begin() + 9, 3, Byte{32});  // 3: grey; 1 is black
    const std::vector<Byte> top = {1, 1, 2, 1, 1, 0, 1, 2, 2, 2, 0, 0, 2, 2, 0, 3};
    std::vector<Byte> pixels = top;
    pixels.insert(pixels.end(), 8, 3);  // two rows below the square
    std::vector<Byte> cel = test::image_file(4, 6, pixels);
    std::copy(palette.begin(), palette.end(), cel.begin() + PaletteAt);
    test::write_file("held.cel", cel);

    ASSERT_EQ(pictool("icon held.cel klein.png --size 2").code, 0) << test::read_text("err.txt");
    EXPECT_EQ(png_indices("klein.png"), (std::vector<Byte>{1, 3, 2, 0}));
    ASSERT_EQ(pictool("icon held.cel gross.png --size 10").code, 0) << test::read_text("err.txt");
    std::vector<Byte> doubled(100, 0);
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x) doubled[(y + 1) * 10 + x + 1] = top[y / 2 * 4 + x / 2];
    EXPECT_EQ(png_indices("gross.png"), doubled);
    EXPECT_TRUE(holds(test::read_file("gross.png"), "tRNS"));

    for (const char* wrong :
         {"icon held.cel x.png", "icon held.cel x.png --size 0", "icon held.cel x.png --size 1025",
          "icon held.cel x.png --size 2x", "topng held.cel x.png --size 2", "icon held.pic x.png --size 2"}) {
        EXPECT_EQ(pictool(wrong).code, 2) << wrong;
        EXPECT_FALSE(fs::exists("x.png")) << wrong;
    }
}

// Kinds libpng can expand are converted; damaged bytes are refused with the
// file and the reason, and nothing is written.
TEST_F(PictoolTest, PngKindsAreExpandedAndDamagedFilesRefused) {
    std::vector<Byte> grey = test::image_file(1, 1, {1});  // colour c = grey c / 4
    for (size_t i = 0; i < MonPaletteBytes; ++i) grey[PaletteAt + i] = Byte(i / 12);
    test::write_file("grau.cel", grey);
    const auto g = [](int v) { return uint16_t(six_to_eight(v)); };
    const std::vector<Byte> palette9 = [] {
        std::vector<Byte> p;
        for (Byte i = 0; i < 9; ++i) p.insert(p.end(), {i, Byte(2 * i), Byte(3 * i)});
        return p;
    }();
    std::vector<Byte> good = blank_png(4, 4);
    using test::PngLayout;
    struct Case {
        std::string name;
        std::vector<Byte> file;
        std::vector<Byte> pixels;  // empty: refused for `why`
        std::string why;
        std::string options = " --palette grau.cel";
    };
    const Case cases[] = {
        {"rgb16.png",
         test::png_file(PngLayout{2, 1, test::Rgb, 16, false, {}, {}},
                        {uint16_t(g(10) * 257), uint16_t(g(10) * 257), uint16_t(g(10) * 257), uint16_t(g(20) * 257),
                         uint16_t(g(20) * 257), uint16_t(g(20) * 257)}),
         {40, 80}, ""},
        {"grau_alpha.png", test::png_file(PngLayout{2, 1, test::GreyAlpha, 8, false, {}, {}}, {g(10), 255, g(20), 0}),
         {40, 0}, ""},
        {"grau1.png", test::png_file(PngLayout{2, 1, test::Grey, 1, false, {}, {}}, {0, 1}), {1, 252}, ""},
        {"rgb_trns.png",
         test::png_file(PngLayout{2, 1, test::Rgb, 8, false, {}, {0, Byte(g(7)), 0, Byte(g(7)), 0, Byte(g(7))}},
                        {g(5), g(5), g(5), g(7), g(7), g(7)}),
         {20, 0}, ""},
        {"zeilensprung.png",
         test::png_file(PngLayout{3, 3, test::Palette, 4, true, palette9, {}}, {0, 1, 2, 3, 4, 5, 6, 7, 8}),
         {0, 1, 2, 3, 4, 5, 6, 7, 8}, "", ""},
        {"index_trns.png", test::png_file(PngLayout{2, 1, test::Palette, 8, false, palette9, {0}}, {3, 0}), {3, 0}, "",
         ""},
        {"kurz.png", std::vector<Byte>(good.begin(), good.end() - 20), {}, "endet mitten in den Daten"},
        {"crc.png", [&] { std::vector<Byte> b = good; b[b.size() - 13] ^= 1; return b; }(), {},
         "ist beschädigt (IDAT: CRC error)"},
        {"text.png", {'P', 'N', 'G', '\n'}, {}, "ist keine PNG-Datei"},
    };
    for (const Case& c : cases) {
        test::write_file(c.name, c.file);
        const ToolRun r = pictool("frompng " + c.name + " x.cel" + c.options);
        if (c.pixels.empty()) {
            EXPECT_EQ(r.code, 1) << c.name;
            EXPECT_EQ(r.err, "pictool: " + c.name + " " + c.why + ".\n");
            EXPECT_FALSE(fs::exists("x.cel")) << c.name;
            continue;
        }
        EXPECT_EQ(r.code, 0) << c.name << r.err;
        const std::vector<Byte> file = test::read_file("x.cel");
        const size_t header = std::min(file.size(), PicFileHeaderSize);
        EXPECT_EQ(std::vector<Byte>(file.begin() + long(header), file.end()), c.pixels) << c.name;
        fs::remove("x.cel");
    }
    EXPECT_EQ(pictool("frompng fehlt.png x.cel").err,
              "pictool: fehlt.png lässt sich nicht lesen: Datei nicht gefunden.\n");
    test::write_file("riesig.png", good);
    fs::resize_file("riesig.png", (16 << 20) + 1);
    EXPECT_EQ(pictool("frompng riesig.png x.cel").err, "pictool: riesig.png ist mit 16777217 Bytes zu groß.\n");
}

// An indexed PNG keeps its indices and palette, with a hint when they show
// other colours with lib.pic's; with --palette it is mapped to that palette.
TEST_F(PictoolTest, AnIndexedPngKeepsItsIndicesOrTakesTheGivenPalette) {
    std::vector<Byte> reversed = test_palette(true);
    for (Byte& v : reversed) v = six_to_eight(v);
    test::write_file("eigen.png",
                     test::png_file(test::PngLayout{4, 1, test::Palette, 8, false, reversed, {0}}, {0, 1, 2, 200}));
    const std::string hint =
        "pictool: Hinweis: eigen.png hat eine eigene Palette, das Spiel zeigt es mit der von "
        "lib.pic; mit --palette " +
        dir_.path() +
        "/lib.pic bekommt jeder Bildpunkt die "
        "nächste Farbe dieser Palette.\n";
    struct Case {
        std::string options, err;
        std::vector<Byte> pixels, palette;
    };
    for (const Case& c : {Case{"", hint, {0, 1, 2, 200}, test_palette(true)},
                          Case{" --palette lib.pic", "", {0, 254, 253, 55}, test_palette()}}) {
        const ToolRun r = pictool("frompng eigen.png x.cel" + c.options);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, c.err);
        const std::vector<Byte> file = test::read_file("x.cel");
        ASSERT_EQ(file.size(), PicFileHeaderSize + 4);
        EXPECT_EQ(std::vector<Byte>(file.begin() + PicFileHeaderSize, file.end()), c.pixels) << c.options;
        EXPECT_EQ(std::vector<Byte>(file.begin() + PaletteAt, file.begin() + PicFileHeaderSize), c.palette);
    }
}

// Each file operation failing in turn (as on a full disk): the command ends
// with 1 and leaves the old output as it was, or it has written it whole.
TEST_F(PictoolTest, AFailedWriteLeavesNoOutput) {
    test::write_file("bild.pic", test::image_file(320, 200, test::pattern_pixels(320, 200), Pic_Magic));
    test::write_file("kacheln.dat", std::vector<Byte>(61440, 7));
    ASSERT_EQ(pictool("topng bild.pic bild.png").code, 0);
    for (const std::string command :
         {"topng bild.pic out.png", "frompng bild.png out.pic", "tiles kacheln.dat out.png"}) {
        const std::string out = command.substr(command.rfind(' ') + 1);
        ASSERT_EQ(pictool(command).code, 0);
        const std::vector<Byte> whole = test::read_file(out);
        std::string hit;
        for (int n = 1; n < 100 && hit.find("no fault") == std::string::npos; ++n) {
            test::write_file(out, {'a', 'l', 't'});
            const ToolRun r = pictool(command, "LUMA_FILE_FAULT=" + std::to_string(n) + ":full");
            hit += r.err.find("LUMA_FILE_FAULT") == std::string::npos ? "no fault" : r.err;
            const std::vector<Byte> old{'a', 'l', 't'};
            EXPECT_EQ(test::read_file(out), r.code == 0 ? whole : old) << command << n;
            const std::string message = "pictool: " + out + " nicht geschrieben: Laufzeitfehler";
            EXPECT_TRUE(r.code == 0 || r.err.find(message) != std::string::npos) << r.err;
            EXPECT_EQ(test::temporary_files(), std::vector<std::string>{}) << command << n;
        }
        for (const char* operation : {"create", "write", "close", "rename"})
            EXPECT_NE(hit.find(std::string("LUMA_FILE_FAULT: ") + operation), std::string::npos)
                << command << operation;
    }
}

}  // namespace
