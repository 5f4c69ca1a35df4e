/*
 * Feeds raw keyboard bytes to Taste and checks which entries of KBD_Scan they set or clear. The
 * fixture puts PreviousHandler in the key vector before KBD_Init, so the bytes Taste passes on
 * collect in chained. The tests cover prefix decoding, the KBD_Merker ring, hooking and unhooking,
 * and last the bytes that the platform's key script produces.
 */
#include "input/kbd.h"

#include <algorithm>
#include <vector>

#include "tests/test_support.h"

namespace {

std::vector<Byte> chained;
void PreviousHandler(Byte scan_byte) { chained.push_back(scan_byte); }

class KbdTest : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        chained.clear();
        // Must come before KBD_Init, which chains to the handler it finds here.
        platform::set_key_vector(PreviousHandler);
        testing::internal::CaptureStdout();
        KBD_Init();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        platform::run_exit_procedures();
        Headless::TearDown();
    }
    static void Send(const std::vector<Byte>& bytes) {
        for (Byte b : bytes) Taste(b);
    }
};

TEST_F(KbdTest, ByteSequencesSetAndClearTheirKeys) {
    struct Case {
        const char* what;
        std::vector<Byte> bytes;
        std::vector<int> held;
        std::vector<int> not_held;
    };
    // After 0xE0 the numbered slots fit adding 0x15 to the byte: 0x36 gives 75, and 0xF0 gives
    // 0x105, cut to 0x05. In the last case 0xE0 0x4C sets 0x61, which 0xE1, read as 0x61 with the
    // release bit, clears again. A prefixed 0x2A or 0xAA changes nothing, so a held left Shift
    // survives it.
    const Case cases[] = {
        {"cursor up", {0xE0, 0x48}, {KBD_CUP}, {KBD_N8}},
        {"cursor up released", {0xE0, 0x48, 0xE0, 0xC8}, {}, {KBD_CUP}},
        {"keypad 8", {0x48}, {KBD_N8}, {KBD_CUP}},
        {"cursor up, Num Lock on", {0xE0, 0x2A, 0xE0, 0x48}, {KBD_CUP}, {KBD_SHL}},
        {"left Shift held around a grey key", {0x2A, 0xE0, 0xAA, 0xE0, 0x48}, {KBD_SHL, KBD_CUP}, {}},
        {"right Ctrl", {0xE0, 0x1D}, {KBD_CTR}, {KBD_CTL}},
        {"right Ctrl released", {0xE0, 0x1D, 0xE0, 0x9D}, {}, {KBD_CTR}},
        {"AltGr", {0xE0, 0x38}, {KBD_AGR}, {KBD_ALT}},
        {"AltGr released", {0xE0, 0x38, 0xE0, 0xB8}, {}, {KBD_AGR}},
        {"keypad Enter", {0xE0, 0x1C}, {KBD_NE}, {KBD_RET}},
        {"keypad Enter released", {0xE0, 0x1C, 0xE0, 0x9C}, {}, {KBD_NE}},
        {"keypad /", {0xE0, 0x35}, {KBD_NG}, {KBD_MIN}},
        {"keypad / released", {0xE0, 0x35, 0xE0, 0xB5}, {}, {KBD_NG}},
        {"Alt with Print Screen", {0x54}, {KBD_NE}, {}},
        {"cursor right", {0xE0, 0x4D}, {KBD_CRI}, {KBD_N6}},
        {"fake right Shift", {0xE0, 0x36}, {75}, {KBD_SHR}},
        {"repeated prefix", {0xE0, 0xE0, 0x53}, {KBD_DEL}, {KBD_NK}},
        {"sum wraps past FFh", {0xE0, 0xF0}, {0x05}, {}},
        {"Pause prefix decoded as a release", {0xE0, 0x4C, 0xE1}, {}, {0x61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KBD_Init();
        Send(c.bytes);
        for (int key : c.held) EXPECT_TRUE(KBD_Scan[key]) << key;
        for (int key : c.not_held) EXPECT_FALSE(KBD_Scan[key]) << key;
        // The count catches a byte that also sets a slot the case does not name.
        const size_t held = std::count(KBD_Scan.begin(), KBD_Scan.end(), true);
        EXPECT_EQ(held, c.held.size());
    }
}

TEST_F(KbdTest, ConsumedPressReturnsWithTheNextRepeat) {
    Send({0x38});
    ASSERT_TRUE(KBD_Scan[KBD_ALT]);
    // Code that uses up a press clears the entry itself; another key's byte must not bring it
    // back.
    KBD_Scan[KBD_ALT] = false;
    Send({0x1E});
    EXPECT_FALSE(KBD_Scan[KBD_ALT]);
    Send({0x38});
    EXPECT_TRUE(KBD_Scan[KBD_ALT]);
}

TEST_F(KbdTest, PreviousHandlerSeesEveryByteInOrder) {
    const std::vector<Byte> bytes = {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA, 0x1C, 0x9C, 0xE1};
    Send(bytes);
    EXPECT_EQ(chained, bytes);
}

TEST_F(KbdTest, RingRestartsAfter10000Bytes) {
    Send({0x11, 0x22});
    EXPECT_EQ(KBD_Merker[1], 0x11);
    EXPECT_EQ(KBD_Merker[2], 0x22);
    Send(std::vector<Byte>(9997, 0x01));  // byte 9999 lands at 9999 mod 12 = 3
    // Byte 10000 restarts the count at slot 0; 10000 mod 12 would have put it in slot 4, which
    // keeps its 0x01.
    Send({0x33});
    Send({0x44});
    EXPECT_EQ(KBD_Merker[3], 0x01);
    EXPECT_EQ(KBD_Merker[4], 0x01);
    EXPECT_EQ(KBD_Merker[0], 0x33);
    EXPECT_EQ(KBD_Merker[1], 0x44);
    // A remainder of 12 stops at 11, so this last slot stays untouched.
    EXPECT_EQ(KBD_Merker[12], 0);
}

TEST_F(KbdTest, InstalledUntilTheExitProcedureRuns) {
    EXPECT_EQ(platform::key_vector(), Taste);
    KBD_Init();  // a second start-up does not chain to itself
    Send({0x1E});
    EXPECT_EQ(chained, std::vector<Byte>{0x1E});
    platform::run_exit_procedures();
    EXPECT_EQ(platform::key_vector(), PreviousHandler);
    EXPECT_EQ(platform::ExitProc, nullptr);
}

TEST_F(KbdTest, PlatformKeyBytesReachTheTable) {
    platform::script_append("press Up\nwait 10\nrelease Up\n");
    // Halfway through the script's wait of 10: the press has arrived, the release has not.
    platform::delay(5);
    EXPECT_TRUE(KBD_Scan[KBD_CUP]);
    platform::delay(10);
    EXPECT_FALSE(KBD_Scan[KBD_CUP]);
    const std::vector<Byte> bytes = {0xE0, 0x48, 0xE0, 0xC8};
    EXPECT_EQ(chained, bytes);
}

}  // namespace
