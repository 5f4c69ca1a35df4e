/*
 * Checks how cels and pictures are loaded from loose files and from a container, and what is left
 * behind when a load fails. The tests write small image files, load them through AFS_Load_Cel or
 * AFS_Load_Pic and compare header, pixels and palette with what was written. Cels go through the
 * fixture's load_cel, which keeps the header in cel_ for the checks and for TearDown. Where files
 * are looked for is steered by globals such as VMM_Dir, Cnt_Name and Afs_Cnt_Name, set before the
 * load.
 */
#include "gfx/afs.h"

#include <algorithm>
#include <filesystem>

#include "gfx/ags.h"
#include "gfx/cnt.h"
#include "memory/vmm.h"
#include "tests/image_files.h"
#include "tests/test_support.h"
#include "ui/tak_start.h"

namespace {

using test::image_file;
using test::pattern_pixels;

// Holds at most one cel at a time. TearDown frees the one still in cel_; a test that loads again
// has to dispose of the earlier one first, as load_cel overwrites the pointer.
class AfsTest : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        Start_Modules(Modul::AFS);
    }

    // Loads into a fresh header; the header stays for inspection.
    bool load_cel(const std::string& name) {
        cel_ = NewCelHeader();
        return AFS_Load_Cel(name, cel_);
    }
    // Tests that dispose of the cel themselves count on DisposeCelHeader leaving cel_ null, or it
    // would be freed twice here. The image block goes first, since its handle is in the header.
    void TearDown() override {
        if (cel_) {
            VMM_FreeMem(cel_->Image);
            DisposeCelHeader(cel_);
        }
        Headless::TearDown();
    }
    std::vector<Byte> cel_pixels() const {
        const Byte* p = VMM_Pointer(cel_->Image);
        return std::vector<Byte>(p, p + VMM_Size(cel_->Image));
    }

    TCel cel_ = nullptr;
};

TEST_F(AfsTest, LoadsCelFromLooseFileWhateverItsCase) {
    test::write_file("STEIN.CEL", image_file(16, 8, pattern_pixels(16, 8)));
    ASSERT_TRUE(load_cel("stein.cel"));
    EXPECT_EQ(cel_->Magic, Cel_Magic);
    EXPECT_EQ(cel_->dX, 16);
    EXPECT_EQ(cel_->dY, 8);
    EXPECT_EQ(cel_->pX, 5);
    EXPECT_EQ(cel_->pY, 6);
    EXPECT_EQ(cel_->aBits, 8);
    // 16 * 8 = 128 pixels.
    EXPECT_EQ(cel_->SizeLo, 128);
    EXPECT_EQ(cel_->SizeHi, 0);
    EXPECT_EQ(cel_pixels(), pattern_pixels(16, 8));
    // The load also leaves the file's reserved bytes and its palette in the globals Afs_Future and
    // Afs_Color.
    EXPECT_EQ(Afs_Future[3], 0xF3);
    EXPECT_EQ(Afs_Color[70][1], test::palette_byte(70, 1));
}

TEST_F(AfsTest, MissingFileOrEmptyNameChangesNothing) {
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists("nix.cel"));
    for (const char* name : {"", "nix.cel"}) {
        EXPECT_FALSE(load_cel(name));
        EXPECT_EQ(cel_->Image, 0);
        EXPECT_EQ(cel_->Magic, 0);
        DisposeCelHeader(cel_);
    }
}

// An image file is 16 header bytes, 16 reserved bytes and 256 * 3 palette bytes, so its pixels
// start at 800. The cuts at 10, 20, 500 and 900 each end in a different one of these parts.
TEST_F(AfsTest, DamagedCelFilesFailWithoutReadingPastTheirEnd) {
    const std::vector<Byte> good = image_file(16, 16, pattern_pixels(16, 16));
    auto cut = [&](size_t n) { return std::vector<Byte>(good.begin(), good.begin() + long(n)); };
    struct Case {
        const char* what;
        std::vector<Byte> bytes;
        bool header_read;
        Longint block;  // pixel block size, 0 for none
    };
    // The block is sized by the pixel count stored in the header, not by dX * dY or by what the
    // file still holds: the header with 100 pixels gets 100 bytes, while the file cut after 100 of
    // its 256 pixels gets 256.
    const Case cases[] = {
        {"inside the header", cut(10), false, 0},
        {"inside the reserved bytes", cut(20), true, 0},
        {"inside the palette", cut(500), true, 0},
        {"inside the pixels", cut(800 + 100), true, 256},
        {"fewer pixels than dX * dY", image_file(16, 16, pattern_pixels(10, 10)), true, 100},
        {"wrong magic", image_file(16, 16, pattern_pixels(16, 16), 0x1234), true, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file("bad.cel", c.bytes);
        EXPECT_FALSE(load_cel("bad.cel"));
        EXPECT_EQ(cel_->dX, c.header_read ? 16 : 0);
        EXPECT_EQ(VMM_Size(cel_->Image), c.block);
        // A cel whose load failed may still reach the drawing code. With 256 bytes it covers 16 *
        // 16 and is drawn, and the first pixel is there even in the cut file; with 100 it must be
        // refused, as drawing would read past the block.
        if (c.block > 0) {
            V_Base_Screen = platform::screen();
            std::fill_n(V_Base_Screen, platform::kScreenBytes, 0);
            AGS_Write_Cel(0, 0, cel_);
            const bool drawable = c.block == 256;
            EXPECT_EQ(V_Base_Screen[0] != 0, drawable);
        }
        VMM_FreeMem(cel_->Image);
        DisposeCelHeader(cel_);
    }
    // A wrong magic still fills the pixel block.
    test::write_file("bad.cel", image_file(16, 16, pattern_pixels(16, 16), 0x1234));
    EXPECT_FALSE(load_cel("bad.cel"));
    EXPECT_EQ(cel_pixels(), pattern_pixels(16, 16));
}

TEST_F(AfsTest, FailedLoadsAreNamedOnStderrOnceEachWhenAsked) {
    test::write_file("kaputt.cel", {0x19, 0x91});  // ends inside its header
    const std::string here = std::filesystem::current_path().string() + "/";
    testing::internal::CaptureStderr();
    // The first round must stay silent and must not count as having named the files; the second
    // names all three, the third adds nothing.
    for (const bool report : {false, true, true}) {
        Afs_Report_Failures = report;
        for (const char* name : {"nix.cel", "kaputt.cel"}) {
            load_cel(name);
            DisposeCelHeader(cel_);
        }
        TPic pic;
        AFS_Load_Pic("nix.pic", pic);
    }
    Afs_Report_Failures = false;
    // Three lines for six failed loads with reporting on. A missing file and an unreadable one are
    // worded differently, and both are named with their full path.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bild fehlt: " + here + "nix.cel\nBild nicht lesbar: " + here +
                                                          "kaputt.cel\n"
                                                          "Bild fehlt: " +
                                                          here + "nix.pic\n");
}

TEST_F(AfsTest, PictureIntoScreenLeavesThePaletteToTheCaller) {
    std::vector<Byte> file = image_file(320, 200, pattern_pixels(320, 200), Pic_Magic);
    // 64000 still fits an unsigned 16-bit word. AGS_New_Cel splits the same count into 0 and 250
    // (250 * 256), so the loader has to cope with both forms.
    test::put_word(file, 12, 64000);  // count stored as SizeLo = 64000, SizeHi = 0
    test::put_word(file, 14, 0);
    test::write_file("bild.pic", file);
    Byte palette_before[768];
    platform::get_palette(0, 256, palette_before);

    TPic pic;
    // An Image set to ScreenSegment beforehand makes the loader fill the screen instead of a new
    // block, and the handle must come back unchanged.
    pic.Image = ScreenSegment;
    ASSERT_TRUE(AFS_Load_Pic("bild.pic", pic));
    EXPECT_EQ(pic.Image, ScreenSegment);
    EXPECT_EQ(pic.SizeLo, 64000);
    EXPECT_EQ(pic.Future[15], 0xFF);
    EXPECT_EQ(pic.Color[255][2], test::palette_byte(255, 2));
    const std::vector<Byte> expected = pattern_pixels(320, 200);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), platform::screen()));
    // The file's colours arrive in pic.Color, while the palette in use stays as it was.
    Byte palette_after[768];
    platform::get_palette(0, 256, palette_after);
    EXPECT_TRUE(std::equal(palette_before, palette_before + 768, palette_after));
}

// 320 * 204 = 65280 pixels are 1280 more than the screen's 64000. The load reports failure, yet
// the screen is filled up to its last byte, 199 * 320 + 319 = 63999.
TEST_F(AfsTest, PictureLargerThanTheScreenFillsOnlyTheScreen) {
    test::write_file("gross.pic", image_file(320, 204, pattern_pixels(320, 204), Pic_Magic));
    TPic pic;
    pic.Image = ScreenSegment;
    EXPECT_FALSE(AFS_Load_Pic("gross.pic", pic));
    EXPECT_EQ(platform::screen()[63999], test::pattern_pixel(319, 199));
}

TEST_F(AfsTest, PictureIntoNewBlock) {
    test::write_file("klein.pic", image_file(20, 10, pattern_pixels(20, 10), Pic_Magic));
    TPic pic;
    ASSERT_TRUE(AFS_Load_Pic("klein.pic", pic));
    ASSERT_EQ(VMM_Size(pic.Image), 200);
    const Byte* p = VMM_Pointer(pic.Image);
    EXPECT_EQ(std::vector<Byte>(p, p + 200), pattern_pixels(20, 10));
    // The block belongs to the caller; the fixture looks after cel_ alone.
    VMM_FreeMem(pic.Image);
}

TEST_F(AfsTest, LooseFilesAreLookedUpInTheDataDirectory) {
    std::filesystem::create_directory("daten");
    test::write_file("daten/held.cel", image_file(2, 2, {1, 2, 3, 4}));
    // Lies in the current directory, so finding it would mean that VMM_Dir had been passed over.
    test::write_file("nur_hier.cel", image_file(2, 2, {1, 2, 3, 4}));
    VMM_Dir = "daten/";
    EXPECT_TRUE(FileExists("held.cel"));
    EXPECT_FALSE(FileExists("nur_hier.cel"));
    EXPECT_TRUE(load_cel("held.cel"));
    VMM_Dir.clear();
}

TEST_F(AfsTest, ContainerIsAskedFirstThenTheLooseFile) {
    // The pixel values tell the sources apart: 7 is the container's stein.cel, 1 the loose one.
    // held.cel is missing from the container, so its 2s must come from the loose file.
    test::write_file("pack.cnt", test::container_file({{"STEIN.CEL", image_file(2, 1, {7, 7})}}));
    test::write_file("stein.cel", image_file(2, 1, {1, 1}));
    test::write_file("held.cel", image_file(2, 1, {2, 2}));
    Cnt_Name = "pack.cnt";
    Afs_Cnt_Name = "pack";
    ASSERT_TRUE(load_cel("stein.cel"));
    EXPECT_EQ(cel_pixels(), (std::vector<Byte>{7, 7}));
    EXPECT_FALSE(Cnt_Offen);
    VMM_FreeMem(cel_->Image);
    DisposeCelHeader(cel_);
    ASSERT_TRUE(load_cel("held.cel"));
    EXPECT_EQ(cel_pixels(), (std::vector<Byte>{2, 2}));
}

// Cnt_Name alone does not bring the container into play; Afs_Cnt_Name has to be set too.
TEST_F(AfsTest, WithoutAfsContainerNameTheContainerIsNeverOpened) {
    test::write_file("held.cel", image_file(2, 1, {2, 2}));
    Cnt_Name = "fehlt.cnt";  // opening it would stop the program
    EXPECT_TRUE(load_cel("held.cel"));
}

TEST_F(AfsTest, ShortMemberInContainerFails) {
    std::vector<Byte> member = image_file(16, 16, pattern_pixels(16, 16));
    // Keeps the 800 bytes before the pixels and 50 of the 256 pixels. The block still gets its
    // full size, as with a loose file cut short.
    member.resize(800 + 50);
    test::write_file("pack.cnt", test::container_file({{"KURZ.CEL", member}}));
    Cnt_Name = "pack.cnt";
    Afs_Cnt_Name = "pack";
    EXPECT_FALSE(load_cel("kurz.cel"));
    EXPECT_EQ(VMM_Size(cel_->Image), 256);
}

}  // namespace
