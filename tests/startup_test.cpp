/*
 * Runs the modules' start-up on a headless machine and compares the lines they print with fixed
 * text. One test calls the init functions directly, the others go through Start_Modules up to a
 * chosen module. The number in brackets is the free heap, so the direct test depends on the
 * fixture's heap size, while StartupLines cuts the number off.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/atv.h"
#include "input/kbd.h"
#include "memory/ems.h"
#include "memory/vmm.h"
#include "memory/vvp.h"
#include "tests/test_support.h"
#include "ui/tak_start.h"

namespace {

class StartupTest : public test::Headless {
protected:
    // A fixed budget makes the bracketed numbers exact: 100000 at first, 86176 once 13824 bytes
    // are taken.
    StartupTest() : Headless(100000) {}
    void TearDown() override {
        // Exit procedures run while the platform and the temporary directory still exist.
        platform::run_exit_procedures();
        Headless::TearDown();
    }
};

TEST_F(StartupTest, LibraryModulesAnnounceThemselves) {
    testing::internal::CaptureStdout();
    ATV_Init();
    VMM_Init();
    Ems_Init();
    VVP_Init();
    KBD_Init();
    // Ems_Init adds no line of its own here.
    const std::string expected = std::string(24, ' ') + "VEX - LUMA Operating System V1.0" + std::string(23, ' ') +
                                 "\n" +
                                 "\n"
                                 "[100000] ATV Version 1.0\n"
                                 "[100000] VMM Version 1.03\n"
                                 "[ 86176] VVP Version 1.0\n"
                                 "[ 86176] VVP_max_pages_0\n"
                                 "[ 86176] KBD Version 1.0\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_FALSE(EmsInst);
    EXPECT_TRUE(VVP_NoNeed);
    EXPECT_FALSE(VVP_Ok);
    EXPECT_EQ(VVP_AktiveNr, -1);
}

// The start-up lines written by Start_Modules(Last), without the free heap.
std::vector<std::string> StartupLines(Modul Last) {
    testing::internal::CaptureStdout();
    Start_Modules(Last);
    std::istringstream out(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        if (line.starts_with("[")) lines.push_back(line.substr(line.find("] ") + 2));
    return lines;
}

TEST_F(StartupTest, ModulesStartInTheProgramsOrderUpToTheLastAsked) {
    const std::vector<std::string> all = {"ATV Version 1.0", "VMM Version 1.03", "AGS Version 1.2",  "VVP Version 1.0",
                                          "VVP_max_pages_0", "CNT Version 1.0",  "AFS Version 1.03", "KBD Version 1.0"};
    const struct {
        Modul last;
        long lines;
    } cases[] = {{Modul::ATV, 1}, {Modul::Ags, 3}, {Modul::AFS, 7}, {Modul::Tak_Menu, 7}, {Modul::KBD, 8}};
    // The calls share one process, so each start must announce its modules from ATV again.
    for (const auto& c : cases)
        EXPECT_EQ(StartupLines(c.last), std::vector<std::string>(all.begin(), all.begin() + c.lines)) << int(c.last);
}

TEST_F(StartupTest, LevelTypesAndMenuStartBetweenFilesAndKeyboard) {
    StartupLines(Modul::AFS);
    EXPECT_FALSE(std::filesystem::exists("logbuch.dat"));
    EXPECT_EQ(platform::key_vector(), &platform::bios_key_handler);
    StartupLines(Modul::KBD);
    const std::vector<Byte> book = test::read_file("logbuch.dat");
    const std::string text(book.begin(), book.end());
    const size_t types = text.find(": Hole Schmierbildschirm (Types).");
    ASSERT_NE(types, std::string::npos) << text;
    // Searching from types onwards also checks the order of the two entries.
    EXPECT_NE(text.find(": Lade \"lib.pic\" (Men\x81).", types), std::string::npos) << text;
    EXPECT_NE(platform::key_vector(), &platform::bios_key_handler);
}

}  // namespace
