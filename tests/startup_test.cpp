#include <string>

#include "gfx/atv.h"
#include "input/kbd.h"
#include "memory/ems.h"
#include "memory/vmm.h"
#include "memory/vvp.h"
#include "tests/test_support.h"

namespace {

class StartupTest : public test::Headless {
protected:
    StartupTest() : Headless(100000) {}
    void TearDown() override {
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
    const std::string expected = std::string(24, ' ') + "VEX - LUMA Operating System V1.0" +
                                 std::string(23, ' ') + "\n" +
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

}  // namespace
