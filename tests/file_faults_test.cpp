// Every write can fail: each writer run once for every file operation it
// makes, with that one operation failing as on a full disk and as without
// write permission. The program goes on or ends with its message, the old
// file stays as it was, no temporary file stays behind, and what is in memory
// is what it was.
#include "platform/file_faults.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "level/level_file.h"
#include "tests/editor_support.h"
#include "tests/image_files.h"

namespace {

namespace fs = std::filesystem;
using platform::FileFault;
using namespace Tak_Edit;

constexpr FileFault Faults[] = {FileFault::DiskFull, FileFault::AccessDenied};

int ErrorCode(FileFault Fault) { return Fault == FileFault::DiskFull ? 101 : 5; }
const char* Spelled(FileFault Fault) { return Fault == FileFault::DiskFull ? "full" : "denied"; }

std::string Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below the current directory.
std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(".").string());
    return names;
}

// Before, then Attempt with its n-th file operation failing, for every n it
// reaches and both faults; Check after each. The number of operations.
uint32_t ForEveryFault(const std::function<void()>& Before, const std::function<void()>& Attempt,
                       const std::function<void(FileFault)>& Check) {
    Before();
    platform::arm_file_fault(0, FileFault::DiskFull);
    Attempt();
    const uint32_t operations = platform::file_operations_counted();
    platform::disarm_file_fault();
    EXPECT_GT(operations, 0u);
    for (uint32_t n = 1; n <= operations; ++n)
        for (FileFault fault : Faults) {
            SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(operations) + ", " +
                         Spelled(fault));
            Before();
            platform::arm_file_fault(n, fault);
            Attempt();
            EXPECT_TRUE(platform::file_fault_hit());
            platform::disarm_file_fault();
            Check(fault);
        }
    return operations;
}

// ---------------------------------------------------------------- in the program

class WriterFaults : public test::Editor {
protected:
    void TearDown() override {
        platform::disarm_file_fault();
        Editor::TearDown();
    }

    // A changed level in memory with a tile set, a layer and a hero; the
    // bytes it is saved as.
    static std::vector<Byte> OpenLevel(const std::string& Name) {
        MakeLevel(20, 12);
        Level->Name = Name;
        AddTiles("tiles.dat");
        SetCellTile(*AddLayer(), 3, 4, 77);
        Held = NewRecord<THeld>();
        Held->pX = 40;
        EXPECT_TRUE(Write_Level("saved.lvl").ok);
        const std::vector<Byte> bytes = test::read_file("saved.lvl");
        fs::remove("saved.lvl");
        Level_Geaendert = true;
        return bytes;
    }

    // The level in memory is still the one saved as Bytes.
    static void ExpectLevel(const std::vector<Byte>& Bytes) {
        const bool geaendert = Level_Geaendert;
        ASSERT_TRUE(Write_Level("check.lvl").ok);
        EXPECT_EQ(test::read_file("check.lvl"), Bytes);
        fs::remove("check.lvl");
        Level_Geaendert = geaendert;
    }
};

const std::vector<Byte> OldFile(100, 9);

TEST_F(WriterFaults, WritingALevel) {
    const std::vector<Byte> level = OpenLevel("alt.lvl");
    test::write_file("alt.lvl", OldFile);
    const std::set<std::string> files = Files();
    LevelWriteResult result;
    const auto before = [] {
        test::write_file("alt.lvl", OldFile);
        Level_Geaendert = true;
    };
    ForEveryFault(
        before, [&] { result = Write_Level("alt.lvl"); },
        [&](FileFault) {
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(result.note.empty());
            EXPECT_NE(result.message.find("alt.lvl"), std::string::npos) << result.message;
            EXPECT_EQ(test::read_file("alt.lvl"), OldFile);
            EXPECT_EQ(Files(), files);
            EXPECT_TRUE(Level_Geaendert);
            ExpectLevel(level);
        });
}

TEST_F(WriterFaults, SavingInTheEditor) {
    const std::vector<Byte> level = OpenLevel("alt.lvl");
    test::write_file("alt.lvl", OldFile);
    const std::set<std::string> files = Files();
    std::string reported;
    const auto before = [] {
        test::write_file("alt.lvl", OldFile);
        Level_Geaendert = true;
        while (platform::key_pressed()) platform::read_key();
        // "DATEI UEBERSCHREIBEN?": "JA"; a key for the note when there is one.
        Script("key Return\nkey Space");
    };
    const auto attempt = [&] {
        testing::internal::CaptureStderr();
        Save_Level();
        reported = testing::internal::GetCapturedStderr();
    };
    ForEveryFault(before, attempt, [&](FileFault) {
        ASSERT_TRUE(Level_Da);
        if (Level_Geaendert) {
            EXPECT_NE(reported.find("nicht gespeichert"), std::string::npos) << reported;
            EXPECT_FALSE(platform::key_pressed()) << "the note waits for its key";
            EXPECT_EQ(test::read_file("alt.lvl"), OldFile);
        } else {
            EXPECT_EQ(test::read_file("alt.lvl"), level);
        }
        EXPECT_EQ(Files(), files);
        ExpectLevel(level);
    });
}

TEST_F(WriterFaults, TheLogBook) {
    const std::string old = Text("logbuch.dat") + "Mem      1234: alt\r\n";
    const auto log = [] { Log("neu"); };
    ForEveryFault([&] { test::write_file("logbuch.dat", std::vector<Byte>(old.begin(), old.end())); }, log,
                  [&](FileFault) { EXPECT_EQ(Text("logbuch.dat"), old); });
    // A log book the failing line would have begun does not stay.
    ForEveryFault([] { fs::remove("logbuch.dat"); }, log, [](FileFault) { EXPECT_FALSE(fs::exists("logbuch.dat")); });
}

// The memory manager's swap files: a block goes to disk for a new one, and
// comes back for another.
class SwapFileFaults : public test::Headless {
protected:
    SwapFileFaults() : Headless(64 * 1024) {}

    void TearDown() override {
        platform::disarm_file_fault();
        platform::run_exit_procedures();
        Headless::TearDown();
    }

    static constexpr Word BlockSize = 1000;

    // Blocks 1, 2 and 3 filled with their numbers on a heap with room for
    // three; ballast holds the rest of the heap.
    static void ThreeBlocks(void*& Ballast, Word& BallastSize) {
        testing::internal::CaptureStdout();
        VMM_Init();
        testing::internal::GetCapturedStdout();
        BallastSize = Word(platform::mem_avail() - 5000);
        GetMem(Ballast, BallastSize);
        for (Word h = 1; h <= 3; ++h) {
            VMM_Handle handle = 0;
            ASSERT_TRUE(VMM_GetMem(handle, BlockSize));
            std::fill_n(VMM_Pointer(handle), BlockSize, Byte(h));
            (*VMM_Table)[h].Calls = 1;
        }
    }
};

TEST_F(SwapFileFaults, ABlockStaysWholeWhereverItsSwapFileFails) {
    void* ballast = nullptr;
    Word ballast_size = 0;
    int ended = 0;
    Word blocks = 3;
    const auto before = [&] {
        FreeMem(ballast, ballast_size);
        ThreeBlocks(ballast, ballast_size);
    };
    const auto attempt = [&] {
        ended = 0;
        blocks = 3;
        try {
            VMM_Handle h = 0;
            if (VMM_GetMem(h, BlockSize)) {  // block 1 to disk
                blocks = 4;
                std::fill_n(VMM_Pointer(h), BlockSize, Byte(4));
            }
            VMM_Pointer(1);  // block 2 to disk, block 1 back
        } catch (const platform::RunError& error) {
            ended = error.code;
        }
    };
    ForEveryFault(before, attempt, [&](FileFault fault) {
        // A swap file that cannot be made ends the program with its error.
        EXPECT_TRUE(ended == 0 || ended == ErrorCode(fault)) << ended;
        FreeMem(ballast, ballast_size);
        for (Word h = 1; h <= MaxAnzahl; ++h) {
            const TVMM_Handle& e = (*VMM_Table)[h];
            EXPECT_EQ(fs::exists(VMM_Swap_Dir() + "/" + std::to_string(h) + ".vmm"), e.Size > 0 && e.Ort == HDD) << h;
            if (h > blocks) continue;
            const Byte* p = VMM_Pointer(h);
            ASSERT_NE(p, nullptr) << h;
            EXPECT_TRUE(std::all_of(p, p + BlockSize, [h](Byte b) { return b == h; })) << h;
        }
    });
    FreeMem(ballast, ballast_size);
}

// ---------------------------------------------------------------- the tools

// A tool run with its n-th file operation failing (n 0: none).
struct ToolRun {
    int code = -1;
    std::string err;
    bool hit = false;
};

ToolRun RunTool(const std::string& Command, uint32_t N, FileFault Fault) {
    const std::string environment =
        test::HomeHere() +
        (N == 0 ? std::string() : "LUMA_FILE_FAULT=" + std::to_string(N) + ":" + Spelled(Fault) + " ");
    const int status = std::system((environment + Command + " > out.txt 2> err.txt").c_str());
    ToolRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = Text("err.txt");
    run.hit = run.err.find("LUMA_FILE_FAULT:") != std::string::npos;
    fs::remove("out.txt");
    fs::remove("err.txt");
    return run;
}

// The operation a run failed: "write", "close", ...
std::string Operation(const ToolRun& Run) {
    const size_t at = Run.err.find("LUMA_FILE_FAULT: ") + 17;
    return Run.err.substr(at, Run.err.find(' ', at) - at);
}

// Runs the tool with every operation failing in turn, until the first n that
// it does not reach (or Limit); Check after each run. Each operation fails as
// on a full disk; without permission too, except a write that follows a write
// (a tool that writes a file piece by piece). The number of operations.
uint32_t ForEveryToolFault(const std::string& Command, const std::function<void()>& Before,
                           const std::function<void(const ToolRun&, FileFault)>& Check, uint32_t Limit = UINT32_MAX) {
    std::string previous;
    for (uint32_t n = 1; n <= Limit; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n));
        Before();
        const ToolRun full = RunTool(Command, n, FileFault::DiskFull);
        if (!full.hit) return n - 1;
        Check(full, FileFault::DiskFull);
        const std::string operation = Operation(full);
        if (operation != "write" || previous != "write") {
            Before();
            Check(RunTool(Command, n, FileFault::AccessDenied), FileFault::AccessDenied);
        }
        previous = operation;
    }
    return Limit;
}

// After a run: no temporary file, no write test file, no swap file.
void ExpectNoLeftovers() {
    for (const std::string& name : Files()) {
        const std::string ext = fs::path(name).extension().string();
        EXPECT_TRUE(ext != ".tmp" && ext != ".vmm" && fs::path(name).filename() != "vmm_chkd.dat") << name;
    }
}

TEST(ToolFaults, TilecutKeepsTheOldTileSetOrWritesTheWholeNewOne) {
    test::TempDir tmp;
    std::vector<Byte> pixels(320 * 200);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Byte(i * 7 + i / 320);
    test::write_file("bild.pic", test::image_file(320, 200, pixels, Pic_Magic));
    const std::string tilecut = std::string(LUMA_BUILD_DIR) + "/tilecut --headless bild.pic";
    ASSERT_EQ(RunTool(tilecut, 0, FileFault::DiskFull).code, 0);
    const std::vector<Byte> tiles = test::read_file("bild.dat");
    ASSERT_EQ(tiles.size(), 61440u);

    const uint32_t operations = ForEveryToolFault(
        tilecut, [] { test::write_file("bild.dat", OldFile); },
        [&](const ToolRun& run, FileFault fault) {
            if (run.code == 0) {
                EXPECT_EQ(test::read_file("bild.dat"), tiles);
            } else {
                // Its run-time error, or the picture it could not find in the
                // data directory it moved to.
                const std::string message = run.code == 1 ? "tilecut: bild.pic" : "Laufzeitfehler";
                EXPECT_TRUE(run.code == ErrorCode(fault) || run.code == 1) << run.code << "\n" << run.err;
                EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
                EXPECT_EQ(test::read_file("bild.dat"), OldFile);
            }
            ExpectNoLeftovers();
        });
    EXPECT_GE(operations, 240u);
}

TEST(ToolFaults, LvltoolResaveKeepsTheOldFileOrWritesTheWholeNewOne) {
    if (!fs::exists(fs::path(LUMA_DATA_DIR) / "demo.lvl")) GTEST_SKIP() << "no data set";
    test::TempDir tmp;
    fs::copy(fs::path(LUMA_DATA_DIR) / "demo.lvl", "ein.lvl");
    const std::string lvltool = std::string(LUMA_BUILD_DIR) + "/lvltool resave ein.lvl aus.lvl";
    ASSERT_EQ(RunTool(lvltool, 0, FileFault::DiskFull).code, 0);
    const std::vector<Byte> level = test::read_file("aus.lvl");
    const std::vector<Byte> input = test::read_file("ein.lvl");

    const uint32_t operations = ForEveryToolFault(
        lvltool, [] { test::write_file("aus.lvl", OldFile); },
        [&](const ToolRun& run, FileFault) {
            if (run.code == 0) {
                EXPECT_EQ(test::read_file("aus.lvl"), level);
            } else {
                EXPECT_EQ(run.code, 1) << run.err;
                EXPECT_NE(run.err.find("nicht gespeichert"), std::string::npos) << run.err;
                EXPECT_EQ(test::read_file("aus.lvl"), OldFile);
            }
            EXPECT_EQ(test::read_file("ein.lvl"), input);
            ExpectNoLeftovers();
        });
    EXPECT_GE(operations, 4u);
}

// The data set's files: each made whole or kept. A run of mkdata makes about
// 330 file operations and takes long under the sanitizers, so the table runs
// over those of its first three files; the level it writes last goes through
// the level writer of the table above.
TEST(ToolFaults, MkdataKeepsEveryOldFileOrWritesTheWholeNewOne) {
    test::TempDir tmp;
    const std::string mkdata = std::string(LUMA_BUILD_DIR) + "/mkdata ";
    ASSERT_EQ(RunTool(mkdata + "neu", 0, FileFault::DiskFull).code, 0);
    std::map<std::string, std::vector<Byte>> made;
    for (const auto& entry : fs::directory_iterator("neu"))
        made[entry.path().filename().string()] = test::read_file(entry.path().string());
    const auto old_files = [&] {
        fs::remove_all("daten");
        fs::create_directory("daten");
        for (const auto& [name, bytes] : made) test::write_file("daten/" + name, OldFile);
    };
    ForEveryToolFault(
        mkdata + "daten", old_files,
        [&](const ToolRun& run, FileFault) {
            if (run.code != 0) {
                EXPECT_EQ(run.code, 1);
                EXPECT_NE(run.err.find("mkdata: konnte"), std::string::npos) << run.err;
            }
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator("daten")) {
                const std::string name = entry.path().filename().string();
                names.insert(name);
                const std::vector<Byte> bytes = test::read_file(entry.path().string());
                EXPECT_TRUE(bytes == made[name] || (run.code != 0 && bytes == OldFile)) << name;
            }
            EXPECT_EQ(names.size(), made.size());
        },
        12);
}

}  // namespace
