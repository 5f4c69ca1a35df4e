/*
 * Checks the drawing routines on a screen buffer in memory: cels, sprites, tiles, tile rows and
 * screen copies, then the palette and video mode calls. The fixture points V_Base_Screen at base_,
 * whose bytes after the 320 x 200 screen hold a guard value that shows writes past the end. Fast
 * paths are compared with plain byte loops or with the single-tile routines on random data. The
 * generators have fixed seeds, so a failure comes back on the next run.
 */
#include "gfx/ags.h"

#include <algorithm>
#include <random>
#include <vector>

#include "memory/vmm.h"
#include "tests/test_support.h"
#include "ui/tak_start.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;
// Two more screen rows, so that a shape running over the bottom edge hits guard bytes before it
// leaves the vector.
constexpr size_t kGuard = 640;
constexpr Byte kGuardByte = 0xEE;

class AgsTest : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        Start_Modules(Modul::Ags);
        // Points into the vector's storage, so base_ must not be resized or reassigned to another
        // buffer while a test draws.
        V_Base_Screen = base_.data();
    }

    Byte& at(int x, int y) { return base_[size_t(y * W + x)]; }
    bool guard_intact() const {
        for (size_t i = W * H; i < base_.size(); ++i)
            if (base_[i] != kGuardByte) return false;
        return true;
    }
    void fill_screen(Byte colour) { std::fill_n(base_.begin(), W * H, colour); }
    size_t count_screen(Byte colour) const { return size_t(std::count(base_.begin(), base_.begin() + W * H, colour)); }

    // The caller frees the cel with free_cel. EXPECT_TRUE stands here because ASSERT_TRUE cannot
    // be used in a function that returns a value.
    TCel make_cel(Word dX, Word dY, Byte colour) {
        TCel cel = nullptr;
        EXPECT_TRUE(AGS_New_Cel(cel, dX, dY));
        std::fill_n(VMM_Pointer(cel->Image), dX * dY, colour);
        return cel;
    }
    void free_cel(TCel& cel) {
        VMM_FreeMem(cel->Image);
        DisposeCelHeader(cel);
    }

    std::vector<Byte> base_ = std::vector<Byte>(W * H + kGuard, kGuardByte);
};

TEST_F(AgsTest, WriteCelDrawsOnlyWhenWhollyOnScreen) {
    struct Case {
        Longint x, y;
        bool drawn;
    };
    // A 16 x 16 cel at 304, 184 ends exactly at 320, 200; one step further right or down and
    // nothing is drawn, not even a clipped part. With x = 0x7FFFFFF0, x + 16 no longer fits a
    // signed 32-bit number, so a bounds check by that sum would go wrong.
    const Case cases[] = {{304, 184, true}, {0, 0, true},   {305, 184, false}, {304, 185, false},
                          {-1, 0, false},   {0, -1, false}, {400, 0, false},   {0x7FFFFFF0, 0, false}};
    TCel cel = make_cel(16, 16, 42);
    for (const Case& c : cases) {
        fill_screen(0);
        AGS_Write_Cel(c.x, c.y, cel);
        EXPECT_EQ(count_screen(42), c.drawn ? 256u : 0u) << c.x << "," << c.y;
        if (c.drawn) {
            EXPECT_EQ(at(c.x + 15, c.y + 15), 42);
        }
    }
    EXPECT_TRUE(guard_intact());
    free_cel(cel);
}

TEST_F(AgsTest, ColourZeroIsTransparentAndEveryOtherColourDrawn) {
    TCel cel = make_cel(256, 1, 0);
    Byte* pixels = VMM_Pointer(cel->Image);
    // Pixel i has colour i, so one row covers the 256 colours; the background 9 must show through
    // at pixel 0.
    for (int i = 0; i < 256; ++i) pixels[i] = Byte(i);
    fill_screen(9);
    AGS_Write_Cel(10, 3, cel);
    EXPECT_EQ(at(10, 3), 9);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(at(10 + i, 3), i);
    free_cel(cel);
}

TEST_F(AgsTest, CelWithFewerPixelsThanItsSizeIsNotDrawn) {
    TCel cel = NewCelHeader();
    cel->dX = 16;
    cel->dY = 16;
    // One byte short of 16 * 16 = 256.
    ASSERT_TRUE(VMM_GetMem(cel->Image, 255));
    std::fill_n(VMM_Pointer(cel->Image), 255, 7);
    fill_screen(0);
    AGS_Write_Cel(0, 0, cel);
    EXPECT_EQ(count_screen(0), size_t(W * H));
    free_cel(cel);
}

// The vector sprite path against a byte loop, for every width up to 48 and
// for positions that clip at the right and bottom edges.
TEST_F(AgsTest, SpriteMatchesByteLoopAtAnyWidthAndOffset) {
    std::mt19937 rng(7);
    std::vector<Byte> expected(W * H);
    for (Word w = 1; w <= 48; ++w) {
        // W - w ends flush with the right edge and W - w + 5 goes 5 columns over it. For widths
        // below 5 the latter starts beyond the row (w = 1 gives x = 324), and nothing may be
        // drawn, in particular not at the start of the next row.
        for (int x : {0, 1, 3, 15, 17, W - w, W - w + 5}) {
            for (int y : {0, 190}) {
                const Word h = 7;
                std::vector<Byte> sprite(size_t(w) * h);
                // About four pixels in ten are transparent, so gaps and drawn pixels mix within
                // one vector.
                for (Byte& p : sprite) p = rng() % 10 < 4 ? 0 : Byte(1 + rng() % 255);
                // A random background in both buffers shows a transparent pixel that was written
                // as 0 after all.
                for (int i = 0; i < W * H; ++i) base_[size_t(i)] = expected[size_t(i)] = Byte(rng());
                for (int r = 0; r < h && y + r < H; ++r)
                    for (int c = 0; c < w && x + c < W; ++c)
                        if (Byte p = sprite[size_t(r * w + c)]) expected[size_t((y + r) * W + x + c)] = p;
                VSchreibeSp(Word(x), Word(y), sprite.data(), w, h);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), base_.begin()))
                    << "w=" << w << " x=" << x << " y=" << y;
            }
        }
    }
    EXPECT_TRUE(guard_intact());
}

TEST_F(AgsTest, TileIsOpaqueAndClippedAtTheEdge) {
    std::vector<Byte> tile(256);
    // Every third byte is 0, to show that a tile's zeros are drawn. As 9 is a multiple of 3, no
    // tile byte equals the background 9, so counting 9s below counts untouched pixels.
    for (int i = 0; i < 256; ++i) tile[size_t(i)] = Byte(i % 3 == 0 ? 0 : i);
    fill_screen(9);
    VSchreibeBS16(304, 184, tile.data());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(at(304 + x, 184 + y), tile[size_t(y * 16 + x)]);
    fill_screen(9);
    VSchreibeBS16(310, 195, tile.data());
    // From 310, 195 there is room for 10 columns and 5 rows. The screen's last pixel is therefore
    // row 4, column 9 of the tile.
    EXPECT_EQ(count_screen(9), size_t(W * H - 10 * 5));
    EXPECT_EQ(at(319, 199), tile[4 * 16 + 9]);
    EXPECT_TRUE(guard_intact());
}

TEST_F(AgsTest, ScreenCopyMovesExactRowsOfWholeWords) {
    struct Case {
        Longint vX, vY, nX, nY, dX, dY;
        int copied_width;
    };
    // The copy moves whole 16-bit words, so a width of 7 copies 6 columns.
    const Case cases[] = {{16, 16, 16, 8, 288, 160, 288}, {1, 2, 3, 4, 7, 3, 6}};
    std::vector<Byte> source(W * H);
    // Values run from 1 to 250, never 0, so the zeros left on the screen are the pixels not
    // copied.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) source[size_t(y * W + x)] = Byte(1 + (x + 3 * y) % 250);
    for (const Case& c : cases) {
        fill_screen(0);
        AGS_Screen_Copy(c.vX, c.vY, c.nX, c.nY, c.dX, c.dY, source.data(), base_.data());
        EXPECT_EQ(count_screen(0), size_t(W * H - c.copied_width * c.dY));
        for (int y = 0; y < c.dY; ++y)
            for (int x = 0; x < c.copied_width; ++x)
                ASSERT_EQ(at(c.nX + x, c.nY + y), source[size_t((c.vY + y) * W + c.vX + x)]);
    }
}

TEST_F(AgsTest, ScreenCopyClipsAtBothBuffers) {
    std::vector<Byte> source(W * H, 5);
    fill_screen(0);
    // Source starts 4 pixels left of its buffer, destination runs off the right.
    AGS_Screen_Copy(-4, 0, 300, 195, 40, 10, source.data(), base_.data());
    // The 4 columns left of the source are dropped and the destination moves along with them, from
    // 300 to 304. That leaves 320 - 304 = 16 columns, and 200 - 195 = 5 of the 10 rows.
    EXPECT_EQ(count_screen(5), size_t(16 * 5));
    EXPECT_EQ(at(303, 195), 0);
    EXPECT_EQ(at(304, 195), 5);
    EXPECT_TRUE(guard_intact());
}

// Every width and destination alignment the row copy splits differently,
// with the widest moves and with 16-byte moves.
TEST_F(AgsTest, ScreenCopyMatchesByteLoopAtAnyWidthAndAlignment) {
    std::mt19937 rng(11);
    std::vector<Byte> source(W * H);
    for (Byte& p : source) p = Byte(rng());
    for (bool wide : {true, false}) {
        AGS_Wide_Moves(wide);
        // Even widths, as an odd last column would not be copied. They lie on and around multiples
        // of 16, 32 and 64, where the split into moves changes.
        for (Longint dX : {2, 14, 16, 18, 30, 32, 34, 62, 64, 66, 96, 288, 318}) {
            for (Longint nX : {0, 1, 2, 15, 16, 17, 31}) {
                // Clipping is not the subject here: the expected loop does not clip and would run
                // into the next row.
                if (nX + dX > W) continue;
                fill_screen(0);
                std::vector<Byte> expected(base_.begin(), base_.begin() + W * H);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < dX; ++x)
                        expected[size_t((9 + y) * W + nX + x)] = source[size_t((3 + y) * W + 1 + x)];
                AGS_Screen_Copy(1, 3, nX, 9, dX, 5, source.data(), base_.data());
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), base_.begin()))
                    << "wide=" << wide << " dX=" << dX << " nX=" << nX;
            }
        }
    }
    EXPECT_TRUE(guard_intact());
}

// A row of tiles draws exactly what the single-tile blitters draw for each
// tile it is given: opaque and transparent, runs of every length, rows
// clipped at the right and bottom edges, with the widest and with 16-byte
// moves.
TEST_F(AgsTest, TileRowsDrawWhatSingleTilesDraw) {
    std::mt19937 rng(5);
    std::vector<Byte> set(240 * 256);
    for (Byte& p : set) p = rng() % 10 < 3 ? 0 : Byte(1 + rng() % 255);
    std::vector<Byte> expected;
    const uint32_t all = (1u << 19) - 1;
    // Nineteen tiles of 16 pixels, bit i for tile i. Besides the full row, none, the first and the
    // last there are alternate tiles (0x2AAAA), runs of 2, 4 and 4 (0x3C0F3), a run of 18 without
    // the first tile (0x7FFFE), and a run of 15 between two lone end tiles (0x5FFFD).
    const uint32_t masks[] = {all, 0, 1, 1u << 18, 0x2AAAA, 0x3C0F3, 0x7FFFE, 0x5FFFD};
    struct Place {
        Word x, y;
    };
    // 19 * 16 = 304, so a row from x = 16 ends flush at 320, while from x = 300 the second tile is
    // already cut and the third lies outside. Likewise y = 184 fits exactly and y = 190 loses 6
    // rows.
    const Place places[] = {{1, 1}, {16, 9}, {7, 184}, {9, 190}, {100, 50}, {300, 0}};
    for (bool wide : {true, false}) {
        AGS_Wide_Moves(wide);
        for (bool opaque : {true, false}) {
            for (uint32_t mask : masks) {
                for (const Place& p : places) {
                    Byte numbers[32];
                    // The set holds 240 tiles, so a higher number would read past it.
                    for (Byte& n : numbers) n = Byte(rng() % 240);
                    for (size_t i = 0; i < W * H; ++i) base_[i] = Byte(rng());
                    expected = base_;
                    // The single-tile routines draw into expected, which starts as a copy of base_
                    // with its guard. The screen pointer has to go back to base_ before the row
                    // routine runs, or both would draw into the same buffer.
                    V_Base_Screen = expected.data();
                    for (int i = 0; i < 19; ++i) {
                        if (!(mask >> i & 1)) continue;
                        const Byte* tile = set.data() + 256 * numbers[i];
                        if (opaque)
                            VSchreibeBS16(Word(p.x + 16 * i), p.y, tile);
                        else
                            VSchreibeSp(Word(p.x + 16 * i), p.y, tile, 16, 16);
                    }
                    V_Base_Screen = base_.data();
                    (opaque ? VSchreibeBS16Reihe : VSchreibeSp16Reihe)(p.x, p.y, set.data(), numbers, mask);
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), base_.begin()))
                        << "wide=" << wide << " opaque=" << opaque << " mask=" << mask << " at " << p.x << "," << p.y;
                }
            }
        }
    }
    EXPECT_TRUE(guard_intact());
}

TEST_F(AgsTest, ReadCelTakesTheScreenRectangle) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) at(x, y) = Byte(x ^ y);
    TCel cel = make_cel(16, 16, 0);
    AGS_Read_Cel(16, 32, cel);
    const Byte* pixels = VMM_Pointer(cel->Image);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pixels[y * 16 + x], Byte((16 + x) ^ (32 + y)));
    free_cel(cel);
}

TEST_F(AgsTest, NewCelStoresSixteenBitSize) {
    struct Case {
        Word dX, dY, lo, hi;
    };
    // SizeLo and SizeHi take the low and high byte of the pixel count: 16 * 16 = 256 gives 0 and
    // 1, 320 * 200 = 64000 gives 0 and 250.
    for (const Case& c : {Case{16, 16, 0, 1}, Case{320, 200, 0, 250}, Case{3, 5, 15, 0}}) {
        TCel cel = nullptr;
        ASSERT_TRUE(AGS_New_Cel(cel, c.dX, c.dY));
        EXPECT_EQ(cel->Magic, Cel_Magic);
        EXPECT_EQ(cel->aBits, 8);
        EXPECT_EQ(cel->SizeLo, c.lo);
        EXPECT_EQ(cel->SizeHi, c.hi);
        EXPECT_EQ(VMM_Size(cel->Image), Longint(c.dX) * c.dY);
        free_cel(cel);
    }
}

TEST_F(AgsTest, VgaOnTwiceKeepsTheModeToReturnTo) {
    TColor grey{};
    // Colours other than black, so that the check after AGS_Vga_On can tell that switching on
    // clears the palette.
    for (auto& c : grey) c = {30, 31, 32};
    AGS_Write_Dac(grey);
    TColor read{};
    AGS_Read_Dac(read);
    EXPECT_EQ(read, grey);

    EXPECT_FALSE(AGS_Vga_Off());
    const Byte text_mode = platform::video_mode();
    ASSERT_TRUE(AGS_Vga_On());
    // The second call finds graphics mode already set. If it remembered that as the mode to return
    // to, AGS_Vga_Off would not bring text_mode back.
    ASSERT_TRUE(AGS_Vga_On());
    EXPECT_EQ(platform::video_mode(), platform::kModeGraphics);
    AGS_Read_Dac(read);
    EXPECT_EQ(read, TColor{});
    EXPECT_TRUE(AGS_Vga_Off());
    EXPECT_EQ(platform::video_mode(), text_mode);
    // The mode has been restored, so there is nothing left to switch off.
    EXPECT_FALSE(AGS_Vga_Off());
}

}  // namespace
