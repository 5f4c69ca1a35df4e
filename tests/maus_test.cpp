/*
 * Checks the mouse routines on a headless platform by feeding them scripted movement and button
 * lines. Scripted input arrives with a read of the platform's mouse, so PlayScript makes such a
 * read itself before a test looks at the position or the buttons.
 */
#include "input/maus.h"

#include "platform/platform.h"
#include "tests/test_support.h"

namespace {

// Delivers the script lines through a direct read of the platform's mouse.
void PlayScript(const std::string& script) {
    platform::script_append(script);
    Integer x, y, buttons;
    platform::mouse_read(x, y, buttons);
}

using MausTest = test::Headless;

TEST_F(MausTest, ReadsTheDriverAfterSetzMaus) {
    // Cleared first, so that the true value seen below must come from MausInit.
    mausda = false;
    ASSERT_TRUE(MausInit());
    EXPECT_TRUE(mausda);
    SetzMaus(160, 100);
    EXPECT_EQ(MausX(), 160);
    EXPECT_EQ(MausY(), 100);
    PlayScript("mouse 5 -3\n");
    EXPECT_EQ(MausX(), 165);
    EXPECT_EQ(MausY(), 97);
    const std::pair<const char*, Integer> buttons[] = {{"left", 1}, {"right", 2}, {"both", 3}, {"none", 0}};
    for (auto [name, bits] : buttons) {
        PlayScript(std::string("button ") + name + "\n");
        EXPECT_EQ(MausKey(), bits) << name;
    }
}

class MausWithoutDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Options o;
        o.headless = true;
        o.mouse = false;
        platform::init(o);
        mausda = false;
    }
    void TearDown() override { platform::shutdown(); }

private:
    test::TempDir tmp_;
};

TEST_F(MausWithoutDriverTest, PositionIsTheOneLastSetAndNoButtons) {
    EXPECT_FALSE(MausInit());
    EXPECT_FALSE(mausda);
    SetzMaus(40, 50);
    // Applied, this script would give 45, 55 and buttons 1.
    PlayScript("mouse 5 5\nbutton left\n");
    EXPECT_EQ(MausX(), 40);
    EXPECT_EQ(MausY(), 50);
    EXPECT_EQ(MausKey(), 0);
}

}  // namespace
