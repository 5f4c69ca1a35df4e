// The drawn data set: sizes the game relies on, tile sets that fit their
// layers, the tile table for level builders, the play screen's digit fields.
#include <cstdlib>
#include <memory>

#include "gfx/atv.h"
#include "tests/test_support.h"
#include "tools/mkdata/sprites.h"
#include "tools/mkdata/tiles.h"

namespace {

// A decoded picture, with one byte per pixel stored row by row and each byte indexing a palette of
// three-byte colours. A picture that failed to load keeps width and height 0 and has no pixels.
struct Image {
    int width = 0, height = 0;
    std::vector<Byte> pixels;
    std::vector<Byte> palette;  // 768 bytes, 6-bit
    // x must lie in 0 to width - 1 and y in 0 to height - 1, because the index is not checked.
    Byte at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // A colour is dark when its brightest channel is at most 14 on the 0 to 63 scale, so (14, 3,
    // 0) is dark and (15, 0, 0) is not.
    bool dark(int x, int y) const {
        const Byte* rgb = &palette[size_t(at(x, y)) * 3];
        return std::max({rgb[0], rgb[1], rgb[2]}) <= 14;
    }
};

// Reads a word with the low byte first: the bytes 0x40, 0x01 give 320. The caller makes sure that
// at + 1 is inside the vector.
Word word_at(const std::vector<Byte>& b, size_t at) { return Word(b[at] | (b[at + 1] << 8)); }

// Generates the art once for the whole suite by running mkdata, after which the tests only read
// the files it wrote. That is why the directory and the result of the run are static.
class ArtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        const std::string command = std::string(LUMA_BUILD_DIR) + "/mkdata art >mkdata.txt 2>&1";
        // The run counts as successful only with status 0. The result is kept here and asserted in
        // SetUp, so that a failed run fails each test with a clear message.
        made_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { dir_.reset(); }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes looking for
    // pictures that were not made.
    void SetUp() override { ASSERT_TRUE(made_) << "mkdata failed"; }

    // Loads art/name and splits it into size, palette and pixels. Failures are reported with
    // ADD_FAILURE and EXPECT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns an Image.
    static Image image(const std::string& name) {
        const std::vector<Byte> b = test::read_file("art/" + name);
        Image img;
        // The length is tested first, so the magic word is not read from a file too short to hold
        // a header.
        if (b.size() < PicFileHeaderSize || word_at(b, 0) != Cel_Magic) {
            ADD_FAILURE() << name << " is missing or not a picture";
            return img;
        }
        img.width = word_at(b, 2);
        img.height = word_at(b, 4);
        EXPECT_EQ(b.size(), PicFileHeaderSize + size_t(img.width) * size_t(img.height)) << name;
        img.palette.assign(b.begin() + 32, b.begin() + 32 + 768);
        img.pixels.assign(b.begin() + PicFileHeaderSize, b.end());
        // A wrong file length has been reported above but does not stop the test. Padding with 0
        // or cutting to width * height keeps at() in range for the stated size.
        img.pixels.resize(size_t(img.width) * size_t(img.height));
        return img;
    }

    // The 16 x 16 pixels of tile n of a tile set picture.
    static Image tile(const Image& set, int n) {
        Image t{16, 16, {}, set.palette};
        // Tiles lie 20 to a row, so tile 43 is in column 3, row 2 and starts at pixel (48, 32).
        // The pixels must be appended row by row to match the layout at() expects.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) t.pixels.push_back(set.at((n % 20) * 16 + x, (n / 20) * 16 + y));
        return t;
    }

    static std::unique_ptr<test::TempDir> dir_;
    static bool made_;
};

std::unique_ptr<test::TempDir> ArtTest::dir_;
bool ArtTest::made_ = false;

TEST_F(ArtTest, EveryPictureHasTheSizeItsUsersExpect) {
    struct Expected {
        std::string name;
        int width, height;
    };
    // These 14 fixed entries and the numbered frames added by the loops below make 75 pictures
    // with an exact size.
    std::vector<Expected> expected = {{"monitor.pic", 320, 200},
                                      {"ground.pic", 320, 200},
                                      {"sky.pic", 320, 200},
                                      {"deko.pic", 320, 200},
                                      {"stein.cel", sprites::SteinSize, sprites::SteinSize},
                                      {"plat.cel", sprites::PlatWidth, sprites::PlatHeight},
                                      {sprites::Plat, sprites::PlatWidth, sprites::PlatHeight},
                                      {"s_an.cel", sprites::SchalterSize, sprites::SchalterSize},
                                      {"s_aus.cel", sprites::SchalterSize, sprites::SchalterSize},
                                      {sprites::Schalter, sprites::SchalterSize, sprites::SchalterSize},
                                      {sprites::Held, sprites::HeldWidth, sprites::HeldHeight},
                                      {sprites::Gag, 24, 24},
                                      {sprites::Succer, 24, 24},
                                      {sprites::BonusSign, sprites::GeldSize, sprites::GeldSize}};
    for (int n = 1; n <= 5; ++n)
        expected.push_back({"geld" + std::to_string(n) + ".cel", sprites::GeldSize, sprites::GeldSize});
    // Left and right frames are numbered from 1 without leading zeros, giving names such as
    // held_l1.cel and hai_r6.cel.
    for (const char* side : {"_l", "_r"}) {
        for (int n = 1; n <= 12; ++n)
            expected.push_back(
                {"held" + std::string(side) + std::to_string(n) + ".cel", sprites::HeldWidth, sprites::HeldHeight});
        for (int n = 1; n <= 6; ++n)
            expected.push_back(
                {"hai" + std::string(side) + std::to_string(n) + ".cel", sprites::HaiWidth, sprites::HaiHeight});
        for (int n = 1; n <= 10; ++n)
            expected.push_back({"4711" + std::string(side) + std::to_string(n) + ".cel", sprites::Wesen4711Width,
                                sprites::Wesen4711Height});
    }
    for (const Expected& e : expected) {
        const Image img = image(e.name);
        EXPECT_EQ(img.width, e.width) << e.name;
        EXPECT_EQ(img.height, e.height) << e.name;
    }
    // The signs have no fixed size here. A width above 0 is enough, and since image() returns
    // width 0 for a file it cannot load, a missing sign fails too.
    for (const char* sign : {sprites::InfoSign, sprites::StartSign, sprites::KombiSign})
        EXPECT_GT(image(sign).width, 0) << sign;
}

TEST_F(ArtTest, HeroFeetStayOnTheBottomRowInEveryFrame) {
    for (const char* side : {"_l", "_r"})
        for (int n = 1; n <= 12; ++n) {
            const Image hero = image("held" + std::string(side) + std::to_string(n) + ".cel");
            bool foot = false;
            // One pixel that is not colour 0 in the bottom row, within the 20 columns around the
            // middle, counts as a foot.
            for (int x = hero.width / 2 - 10; x < hero.width / 2 + 10; ++x) foot = foot || hero.at(x, hero.height - 1);
            EXPECT_TRUE(foot) << "frame " << side << n;
        }
}

TEST_F(ArtTest, PlatformTopEdgeIsSolidToStandOn) {
    const Image plat = image("plat.cel");
    // The outermost column on either side is left out, so the top corners may be colour 0.
    for (int x = 1; x < plat.width - 1; ++x) EXPECT_NE(plat.at(x, 0), 0) << "column " << x;
}

TEST_F(ArtTest, TileSetsFitTheirLayers) {
    for (const char* name : {tiles::ground::Picture, tiles::deko::Picture}) {
        // Tile 0 stands for no tile, so all 16 * 16 = 256 of its pixels must be colour 0 in both
        // sets.
        const Image empty = tile(image(name), 0);
        EXPECT_EQ(std::count(empty.pixels.begin(), empty.pixels.end(), 0), 256) << name;
    }
    const Image sky = image(tiles::sky::Picture);
    // Only the upper 192 rows are checked, which is 12 rows of tiles. ASSERT stops at the first
    // hole instead of reporting thousands of pixels.
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_NE(sky.at(x, y), 0) << "sky has a hole at " << x << "," << y;

    // Solid tiles use colour 0 at most in their four corner pixels.
    const Image ground = image(tiles::ground::Picture);
    std::vector<int> solid = {tiles::ground::StoneBlock,        tiles::ground::StoneBlockCracked,
                              tiles::ground::StoneBlockMossy,   tiles::ground::Crate,
                              tiles::ground::GrassIntoWallLeft, tiles::ground::GrassIntoWallRight,
                              tiles::ground::EarthWithStones,   tiles::ground::GrassTopFlowers};
    // Earth and brick each occupy a block of 4 x 4 tiles in the picture, and one block row down is
    // 20 tile numbers further. This adds 32 tiles to the 8 named ones.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (Byte base : {tiles::ground::EarthBase, tiles::ground::BrickBase})
                solid.push_back(base + column + 20 * row);
    for (int n : solid) {
        const Image t = tile(ground, n);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool corner = (x == 0 || x == 15) && (y == 0 || y == 15);
                if (!corner) {
                    EXPECT_NE(t.at(x, y), 0) << "tile " << n << " at " << x << "," << y;
                }
            }
    }
}

// A level builder picks tiles by open sides; each open side carries the dark
// edge, each closed one joins its neighbour without it.
TEST_F(ArtTest, BlockTilesHaveEdgesExactlyOnTheirOpenSides) {
    const Image ground = image(tiles::ground::Picture);
    // Tests one line of a tile: column x = at if column is true, otherwise row y = at. The two
    // pixels at either end are skipped, since a dark edge on an adjoining side may cover them.
    auto all_dark = [](const Image& t, bool column, int at) {
        for (int i = 2; i < 14; ++i)
            if (!(column ? t.dark(at, i) : t.dark(i, at))) return false;
        return true;
    };
    // Each bit of sides opens one side, so the 16 values cover every combination; 5, for example,
    // opens top and right.
    for (int sides = 0; sides < 16; ++sides) {
        const bool top = sides & 1, left = sides & 2, right = sides & 4, bottom = sides & 8;
        for (Byte n :
             {tiles::ground::EarthTile(top, left, right, bottom), tiles::ground::BrickTile(top, left, right, bottom)}) {
            const Image t = tile(ground, n);
            // Comparing for equality checks both directions: a missing edge on an open side fails,
            // and so does a dark edge on a closed one.
            EXPECT_EQ(all_dark(t, false, 0), top) << "tile " << int(n);
            EXPECT_EQ(all_dark(t, true, 0), left) << "tile " << int(n);
            EXPECT_EQ(all_dark(t, true, 15), right) << "tile " << int(n);
            EXPECT_EQ(all_dark(t, false, 15), bottom) << "tile " << int(n);
        }
    }
    EXPECT_EQ(tiles::ground::EarthTile(true, true, false, false), tiles::ground::GrassTopLeft);
    EXPECT_EQ(tiles::ground::BrickTile(false, false, true, true), tiles::ground::BrickBottomRight);
    // The sky is 20 by 12 tiles, so column 21, row 13 wraps to column 1, row 1, which is tile 1 +
    // 20 = 21.
    EXPECT_EQ(tiles::sky::At(21, 13), 21);
}

TEST_F(ArtTest, SkyJoinsItselfLeftAndRight) {
    const Image sky = image(tiles::sky::Picture);
    int seams = 0;
    // Counts the rows whose first and last pixel belong to different groups of 16 colours. Colours
    // 32 and 47 share a group, 47 and 48 do not; up to 4 such rows of the 192 are accepted.
    for (int y = 0; y < 192; ++y) seams += sky.at(0, y) / 16 != sky.at(319, y) / 16;
    EXPECT_LE(seams, 4);
}

TEST_F(ArtTest, MonitorKeepsTheDigitFieldsPlainBlack) {
    const Image monitor = image("monitor.pic");
    // The x of the first digit and the number of digits. Digits are 8 pixels wide and start 9
    // apart, so the first field covers x 58 to 101.
    const struct { int column, digits; } fields[] = {{58, 5}, {159, 6}, {284, 1}};
    for (const auto& f : fields)
        for (int y = 178; y < 190; ++y)
            for (int x = f.column; x < f.column + 9 * (f.digits - 1) + 8; ++x)
                EXPECT_EQ(monitor.at(x, y), 0) << x << "," << y;
}

}  // namespace
