// Recording a run and replaying it: the same input at the same moments gives
// the same run, whether recorded from a script or a window.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void CopyDataSet(const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(LUMA_DATA_DIR))
        fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
    fs::remove(to / "logbuch.dat");
}

// tak_jr in dir with the options; its exit code.
int TakJr(const fs::path& dir, const std::string& options) {
    const std::string command =
        "cd '" + dir.string() + "' && '" + LUMA_BUILD_DIR + "/tak_jr' --headless " + options + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// demo.lvl from the start menu: walking, jumping onto the platforms, stones
// thrown (each throw reads the clock), three screenshots on the way, "ENDE".
const std::string Play = R"(key Down
key Down
key Down
key Down
key Return
wait 100
type demo.lvl
key Return
wait 500
press Right
wait 700
press Left Ctrl
wait 300
release Left Ctrl
wait 400
shot eins.png
press Left Alt
wait 60
release Left Alt
wait 900
press Left Ctrl
wait 500
release Left Ctrl
shot zwei.png
wait 1200
release Right
press Left
press Left Alt
wait 90
release Left Alt
wait 700
release Left
wait 300
shot drei.png
press Escape
wait 60
release Escape
wait 200
key Up
key Return
)";

TEST(Recording, ARecordedRunReplaysFrameForFrame) {
    if (!fs::exists(fs::path(LUMA_DATA_DIR) / "demo.lvl")) GTEST_SKIP() << "no data set";
    test::TempDir dir;
    const fs::path recorded = fs::current_path() / "recorded", replayed = fs::current_path() / "replayed";
    CopyDataSet(recorded);
    CopyDataSet(replayed);
    test::write_file("recorded/play.script", std::vector<Byte>(Play.begin(), Play.end()));
    ASSERT_EQ(TakJr(recorded, "--script play.script --record run.rec"), 0) << Text("recorded/err.txt");
    fs::copy(recorded / "run.rec", replayed / "run.rec");
    ASSERT_EQ(TakJr(replayed, "--replay run.rec"), 0) << Text("replayed/err.txt");

    const std::string recording = Text("recorded/run.rec");
    for (const char* line :
         {"program tak_jr ", "heap 16777216\n", "\ndown Right\n", "\nchar 0\nchar 77\n", "\ntype demo.lvl\n",
          "\nclock 1995-06-15 12:00:00.00\n", "\nshot drei.png\n", "\nquit  # Ende: beendet\n"})
        EXPECT_NE(recording.find(line), std::string::npos) << line;
    for (const char* shot : {"eins.png", "zwei.png", "drei.png"}) {
        ASSERT_TRUE(fs::exists(replayed / shot)) << shot;
        EXPECT_EQ(test::read_file((recorded / shot).string()), test::read_file((replayed / shot).string())) << shot;
    }
    EXPECT_NE(test::read_file("recorded/eins.png"), test::read_file("recorded/drei.png"));
    EXPECT_EQ(Text("recorded/logbuch.dat"), Text("replayed/logbuch.dat"));
}

}  // namespace
