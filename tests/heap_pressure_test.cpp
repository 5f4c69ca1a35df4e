// The game and the editor's creature view with little heap: memory blocks go
// to disk and come back while a frame is drawn, and the picture stays the same.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "level/level_file.h"
#include "tests/editor_support.h"

namespace {

namespace fs = std::filesystem;

// "TESTEN" with demo.lvl: walking, jumps, a stone, the switch; a screenshot
// at three moments; Escape and "ENDE".
const std::string GameScript = R"(key Down
key Down
key Down
key Down
key Return
type demo.lvl
key Return
wait 200
press Right
wait 500
shot 1.png
press Left Ctrl
wait 60
release Left Ctrl
wait 800
press Left Alt
wait 60
release Left Alt
press Left Ctrl
wait 60
release Left Ctrl
wait 1200
shot 2.png
press Left Ctrl
wait 60
release Left Ctrl
wait 400
press Left Ctrl
wait 60
release Left Ctrl
wait 420
release Right
wait 200
press Down
wait 60
release Down
wait 2040
press Right
wait 150
release Right
wait 1000
shot 3.png
press Escape
wait 60
release Escape
key Up
key Return
)";

const char* const Shots[] = {"1.png", "2.png", "3.png"};

constexpr int32_t DefaultHeap = 16 * 1024 * 1024;

std::string Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a run at one heap budget ended.
enum class Outcome {
    Played,       // the game ran to Escape
    NoScratch,    // the game ended at once with its note: no room for the scratch screen
    LevelTooBig,  // the level overflowed the heap: run-time error 203
    NoRoom,       // the memory manager found nothing to swap out: exit code 255
    Other,
};

class HeapPressure : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(LUMA_DATA_DIR) / "demo.lvl")) GTEST_SKIP() << "no data set";
        for (const auto& entry : fs::directory_iterator(LUMA_DATA_DIR))
            fs::copy(entry.path(), fs::path(dir_.path()) / entry.path().filename());
        test::write_file("script.txt", std::vector<Byte>(GameScript.begin(), GameScript.end()));
    }

    // Plays the script at the budget; the screenshots and the log book of
    // this run stay in the directory.
    Outcome Play(int32_t heap) {
        for (const char* shot : Shots) fs::remove(shot);
        fs::remove("logbuch.dat");
        const std::string command = std::string(LUMA_BUILD_DIR) + "/tak_jr --headless --heap " + std::to_string(heap) +
                                    " --script script.txt > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string log = Text("logbuch.dat"), err = Text("err.txt");
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << heap << "\n" << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << heap << "\n" << err;
        for (const auto& entry : fs::directory_iterator("."))
            EXPECT_NE(entry.path().extension(), ".vmm") << heap << ": swap file left behind";
        if (code == 0 && log.find("zu wenig Speicher") != std::string::npos) return Outcome::NoScratch;
        if (code == 0 && log.find("Fertig gespielt.") != std::string::npos) return Outcome::Played;
        if (code == 203 && err.find("Laufzeitfehler 203") != std::string::npos) return Outcome::LevelTooBig;
        if (code == 255 && err.empty()) return Outcome::NoRoom;
        ADD_FAILURE() << heap << ": exit code " << code << "\n" << err;
        return Outcome::Other;
    }

    static std::map<std::string, std::vector<Byte>> Screenshots() {
        std::map<std::string, std::vector<Byte>> shots;
        for (const char* shot : Shots) shots[shot] = test::read_file(shot);
        return shots;
    }

    test::TempDir dir_;
};

TEST_F(HeapPressure, EveryBudgetPlaysTheSamePicturesOrEndsAsDesigned) {
    ASSERT_EQ(Play(DefaultHeap), Outcome::Played);
    const auto reference = Screenshots();
    for (const auto& [name, png] : reference) ASSERT_FALSE(png.empty()) << name;

    std::vector<int32_t> budgets;
    for (int32_t heap = 48 * 1024; heap <= 640 * 1024; heap += 8 * 1024) budgets.push_back(heap);
    for (int32_t heap : {1024 * 1024, 4 * 1024 * 1024}) budgets.push_back(heap);
    int32_t smallest_played = 0;
    bool note_shown = false;
    for (int32_t heap : budgets) {
        const Outcome outcome = Play(heap);
        if (outcome == Outcome::Played) {
            if (smallest_played == 0) smallest_played = heap;
            EXPECT_EQ(Screenshots(), reference) << heap;
        } else {
            EXPECT_EQ(smallest_played, 0) << heap << " does not play, a smaller budget did";
        }
        note_shown |= outcome == Outcome::NoScratch;
    }
    ASSERT_NE(smallest_played, 0);
    EXPECT_TRUE(note_shown) << "no budget left the level room but not the scratch screen";
    std::cout << "smallest heap that plays demo.lvl (8 KiB steps): " << smallest_played << " bytes\n";
}

// Two games at once in one data directory, each with so little heap that
// it swaps all the way: each keeps its swap files in a folder of its own
// under $TMPDIR, which is gone at its end, and both play to "ENDE".
TEST_F(HeapPressure, TwoGamesAtOnceKeepTheirSwapFilesApart) {
    fs::create_directory("tmp");
    const std::string game = "TMPDIR=\"$PWD/tmp\" XDG_RUNTIME_DIR= " + std::string(LUMA_BUILD_DIR) +
                             "/tak_jr --headless --heap 440000 --script script.txt";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::remove("logbuch.dat");
        const std::string both = "(" + game + " > out1.txt 2> err1.txt; echo $? > code1.txt) & (" + game +
                                 " > out2.txt 2> err2.txt; echo $? > code2.txt) & wait";
        ASSERT_EQ(std::system(both.c_str()), 0);
        for (const char* run : {"1", "2"}) {
            EXPECT_EQ(Text(std::string("code") + run + ".txt"), "0\n") << Text(std::string("err") + run + ".txt");
            EXPECT_EQ(Text(std::string("err") + run + ".txt"), "");
        }
        const std::string log = Text("logbuch.dat");
        EXPECT_NE(log.find("Fertig gespielt."), log.rfind("Fertig gespielt.")) << log;
        EXPECT_TRUE(fs::is_empty("tmp"));
        for (const auto& entry : fs::directory_iterator("."))
            EXPECT_NE(entry.path().extension(), ".vmm") << "swap file in the data directory";
    }
}


// The creature view with its scratch screen and the entities' pictures taking
// turns on a heap that holds the scratch screen and little more.
class CreatureViewUnderPressure : public test::Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        if (IsSkipped()) return;
        for (const auto& entry : fs::directory_iterator(LUMA_DATA_DIR))
            if (!fs::exists(entry.path().filename())) fs::copy(entry.path(), entry.path().filename());
        ASSERT_TRUE(Read_Level_For_Editor("demo.lvl").ok);
        ASSERT_NE(Held, nullptr);
        Tak_Edit::ScreenMX = Integer(Held->pX - 150);
        Tak_Edit::ScreenMY = Integer(Held->pY - 100);
    }
    void TearDown() override {
        platform::heap_give(ballast_);
        Editor::TearDown();
    }

    // Takes heap until Bytes stay free.
    void LeaveFree(int32_t Bytes) {
        const size_t more = size_t(platform::mem_avail() - Bytes);
        ASSERT_TRUE(platform::heap_take(more));
        ballast_ += more;
    }

    static std::vector<Byte> View() {
        std::fill_n(PSchirm, platform::kScreenBytes, Byte{0});
        Tak_Edit::ReDrawMaus();
        return std::vector<Byte>(PSchirm, PSchirm + platform::kScreenBytes);
    }

private:
    size_t ballast_ = 0;
};

TEST_F(CreatureViewUnderPressure, ShowsWhatItShowsWithRoomToSpare) {
    const std::vector<Byte> roomy = View();
    ASSERT_NE(std::count(roomy.begin(), roomy.end(), Byte{0}), platform::kScreenBytes);
    // A request too large for the heap swaps every block out before it fails.
    ASSERT_FALSE(platform::heap_take(size_t(platform::mem_avail()) + 1000000));
    LeaveFree(64000 + 1024 + 3000);
    EXPECT_EQ(View(), roomy);
    EXPECT_EQ(View(), roomy);
}

}  // namespace
