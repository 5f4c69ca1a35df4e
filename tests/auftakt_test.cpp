/*
 * Tests the picture loading, the row-by-row wipe and the video mode switching of auftakt, first
 * through its functions and then by running the built program. The function tests write small .mon
 * files with a known palette and a single pixel colour, then compare the emulated screen, palette
 * and heap. Screen and palette are preset to other values beforehand, so that untouched data can
 * be told from loaded or cleared data. The program tests judge the exit status, the screenshots
 * and the help text.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/test_support.h"
#include "tools/auftakt/vga.h"
#include "tools/auftakt/vorhang.h"

namespace {

constexpr Byte kOld = 1;
constexpr Byte kNew = 2;

// A .mon file: palette entry i = (i % 64, 63 - i % 64, 7), every pixel `pixel`;
// cut after `length` bytes.
std::vector<Byte> MonFile(Byte pixel, size_t length = MonFileBytes) {
    std::vector<Byte> bytes;
    for (int i = 0; i < 256; ++i) bytes.insert(bytes.end(), {Byte(i % 64), Byte(63 - i % 64), 7});
    // The first resize appends pixels up to the full file size, and the second cuts the result. A
    // length below 768 therefore ends inside the palette.
    bytes.resize(MonFileBytes, pixel);
    bytes.resize(length);
    return bytes;
}

std::vector<Byte> Palette() {
    std::vector<Byte> rgb(768);
    platform::get_palette(0, 256, rgb.data());
    return rgb;
}

void FillPalette(Byte value) {
    const std::vector<Byte> rgb(768, value);
    platform::set_palette(0, 256, rgb.data());
}

Byte* ScreenRow(int y) { return platform::screen() + y * platform::kScreenWidth; }

bool RowIs(int y, Byte colour) {
    // The end pointer is the start of the next row, which for the last row is one past the end of
    // the screen.
    return std::all_of(ScreenRow(y), ScreenRow(y + 1), [&](Byte b) { return b == colour; });
}

// The base fixture has to be set up first, because the two init calls work on the platform it
// provides.
class Auftakt : public test::Headless {
protected:
    void SetUp() override {
        test::Headless::SetUp();
        VGA_Init();
        Vorhang_Init();
    }
};

TEST_F(Auftakt, HalfWipeShowsEvenRowsFromTopAndOddRowsFromBottom) {
    std::fill_n(platform::screen(), platform::kScreenBytes, kOld);
    TVirtual picture;
    for (auto& row : picture) row.fill(kNew);
    for (int I = 0; I < 50; ++I) WischSchritt(picture, I);
    for (int y = 0; y < platform::kScreenHeight; ++y) {
        const bool wiped = y % 2 == 0 ? y <= 98 : y >= 101;
        EXPECT_TRUE(RowIs(y, wiped ? kNew : kOld)) << "row " << y;
    }
}

TEST_F(Auftakt, SwapInTakesHundredStepsOfFiveMsAndSwapOutLeavesThePalette) {
    test::write_file("bild.mon", MonFile(kNew));
    const int32_t heap = platform::mem_avail();
    const uint64_t start = platform::ticks_ms();
    SwapIn("bild.mon");
    // 100 steps of 5 ms each make exactly 500.
    EXPECT_EQ(platform::ticks_ms() - start, 500u);
    for (int y = 0; y < platform::kScreenHeight; ++y) ASSERT_TRUE(RowIs(y, kNew)) << "row " << y;
    // After the wipe, drawing goes to the real screen again and the off-screen picture has been
    // given back, so the heap is as full as before.
    EXPECT_EQ(V_Base_Screen, platform::screen());
    EXPECT_EQ(Virtual, nullptr);
    EXPECT_EQ(platform::mem_avail(), heap);

    const std::vector<Byte> palette = Palette();
    SwapOut();
    for (int y = 0; y < platform::kScreenHeight; ++y) ASSERT_TRUE(RowIs(y, 0)) << "row " << y;
    EXPECT_EQ(Palette(), palette);
    EXPECT_EQ(platform::mem_avail(), heap);
}

TEST_F(Auftakt, LastPaletteTripleIsNotApplied) {
    std::vector<Byte> file = MonFile(kNew);
    // Bytes 765 to 767 are palette entry 255. The file asks for 63 there while the palette was
    // preset to 5, so the 5s remaining show that only entries 0 to 254 are set.
    std::fill(file.begin() + 765, file.begin() + 768, Byte(63));
    test::write_file("hell.mon", file);
    FillPalette(5);
    VLoadBitMap("hell.mon");
    const std::vector<Byte> palette = Palette();
    EXPECT_EQ(std::vector<Byte>(palette.begin(), palette.begin() + 765),
              std::vector<Byte>(file.begin(), file.begin() + 765));
    EXPECT_EQ(std::vector<Byte>(palette.begin() + 765, palette.end()), std::vector<Byte>(3, 5));
}

// Unread palette entries keep their values, unread pixels become 0.
TEST_F(Auftakt, MissingOrShortFileLoadsWhatIsThere) {
    struct Case {
        const char* name;
        long length;  // -1: no file
    };
    const Case cases[] = {
        {"missing", -1},
        {"empty", 0},
        {"in palette", 500},
        {"half picture", 768 + 32000},
        {"one pixel short", long(MonFileBytes) - 1},
    };
    TVirtual buffer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file left by the previous case must not be picked up by the next.
        std::filesystem::remove("kurz.mon");
        // For the missing file a full image is still built, but not written; it only serves the
        // comparison below.
        const std::vector<Byte> file = MonFile(kNew, c.length < 0 ? MonFileBytes : size_t(c.length));
        if (c.length >= 0) test::write_file("kurz.mon", file);
        const size_t length = c.length < 0 ? 0 : size_t(c.length);
        FillPalette(5);
        for (auto& row : buffer) row.fill(kOld);
        // Sends the pixels into the local buffer, whose kOld filling shows whether unread pixels
        // are really cleared.
        V_Base_Screen = buffer.front().data();

        VLoadBitMap("kurz.mon");

        const std::vector<Byte> palette = Palette();
        // Only whole triples count, at most 255 of them. With 500 bytes, 500 / 3 = 166 triples are
        // applied, so palette bytes 0 to 497 come from the file and the rest stay 5.
        const size_t palette_read = std::min<size_t>(length / 3, 255) * 3;
        for (size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], i < palette_read ? file[i] : 5) << "palette byte " << i;
        // Pixels start after the palette; a file that ends inside it supplies none, and the whole
        // picture must become 0.
        const size_t pixels_read = length > MonPaletteBytes ? length - MonPaletteBytes : 0;
        for (size_t i = 0; i < MonPixelBytes; ++i)
            ASSERT_EQ(buffer[i / 320][i % 320], i < pixels_read ? kNew : 0) << "pixel " << i;
    }
}

TEST_F(Auftakt, VGAoffOnlyUndoesVGAon) {
    platform::set_video_mode(platform::kModeText);
    const Byte misc = VGA_MiscOutput;
    // Without a preceding VGAon this call must change neither the mode nor the register value.
    VGAoff();
    EXPECT_EQ(platform::video_mode(), platform::kModeText);
    EXPECT_EQ(VGA_MiscOutput, misc);
    EXPECT_FALSE(Aufgerufen);

    // A filled screen and page 1 give VGAon something to undo: it must clear the rows and set the
    // start address back to 0.
    std::fill_n(platform::screen(), platform::kScreenBytes, kOld);
    VZeigeSeite(1);
    VGAon();
    EXPECT_EQ(platform::video_mode(), platform::kModeGraphics);
    EXPECT_TRUE(Aufgerufen);
    EXPECT_TRUE(RowIs(0, 0) && RowIs(199, 0));
    EXPECT_EQ(VGA_StartAddress, 0);
    VGAoff();
    EXPECT_EQ(platform::video_mode(), platform::kModeText);
    EXPECT_FALSE(Aufgerufen);
}

// The real program, headless, in a user's data directory of its own with the
// build's set behind it: only Enter advances, and it ends with 0.
TEST(AuftaktProgram, OnlyEnterAdvancesAndTheRunEndsNormally) {
    for (const char* name : {"trotter.mon", "fall.mon"})
        ASSERT_TRUE(std::filesystem::exists(std::string(LUMA_DATA_DIR) + "/" + name))
            << name << " missing: build the data target first";
    const test::UserDataDir user;
    // The first shot shows the opening picture, the second follows four keys that must do nothing,
    // and the third follows Enter. The last Enter ends the program.
    std::ofstream("intro.txt") << "wait 1000\nshot erstes.png\n"
                                  "key A\nkey Space\nkey Escape\nkey Tab\nwait 1000\nshot tasten.png\n"
                                  "key Return\nwait 1000\nshot zweites.png\n"
                                  "key Return\n";
    const std::string program = std::string(LUMA_BUILD_DIR) + "/auftakt";
    const int status = std::system((program + " --headless --script intro.txt").c_str());
    // std::system returns a wait status, so a normal exit must be established before the exit code
    // can be read from it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<Byte> first = test::read_file("erstes.png");
    ASSERT_FALSE(first.empty());
    // The screenshots are compared byte for byte; equal files mean that the other keys changed
    // nothing on screen.
    EXPECT_EQ(test::read_file("tasten.png"), first);
    EXPECT_NE(test::read_file("zweites.png"), first);
}

TEST(AuftaktProgram, HelpNamesThePictureDirectories) {
    const std::string program = std::string(LUMA_BUILD_DIR) + "/auftakt --help";
    std::FILE* out = popen(program.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char chunk[256];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, out)) text.append(chunk, n);
    // pclose returns the wait status, and 0 means a normal exit with code 0.
    EXPECT_EQ(pclose(out), 0);
    EXPECT_NE(text.find("trotter.mon und fall.mon enthält"), std::string::npos) << text;
    EXPECT_NE(text.find(LUMA_DATA_DIR), std::string::npos) << text;
}

}  // namespace
