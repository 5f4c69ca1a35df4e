#include "memory/vmm.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/atv.h"
#include "platform/file_faults.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr Word BlockSize = 1000;
// With this much heap free, three blocks fit and the fourth needs a swap-out.
constexpr int32_t RoomForThree = 5000;

std::vector<std::string> disk_events;
void RecordDiskOn() { disk_events.push_back("on"); }
void RecordDiskOff() { disk_events.push_back("off"); }

class VmmTest : public test::Headless {
protected:
    VmmTest() : Headless(64 * 1024) {}

    void SetUp() override {
        Headless::SetUp();
        InitQuietly();
    }
    void TearDown() override {
        FreeMem(ballast_, ballast_size_);
        platform::run_exit_procedures();
        Headless::TearDown();
    }

    static std::string InitQuietly() {
        testing::internal::CaptureStdout();
        VMM_Init();
        return testing::internal::GetCapturedStdout();
    }
    // Takes heap until exactly Bytes stay free.
    void LeaveFree(int32_t bytes) {
        ballast_size_ = Word(platform::mem_avail() - bytes);
        GetMem(ballast_, ballast_size_);
    }
    static VMM_Handle Alloc(Word size, Byte fill) {
        VMM_Handle h = 0;
        EXPECT_TRUE(VMM_GetMem(h, size));
        std::fill_n(VMM_Pointer(h), size, fill);
        return h;
    }
    static TVMM_Handle& E(Word h) { return (*VMM_Table)[h]; }
    static std::string SwapFile(Word h) { return VMM_Swap_Dir() + "/" + std::to_string(h) + ".vmm"; }
    static bool Holds(Byte* p, Word size, Byte fill) {
        return p != nullptr && std::all_of(p, p + size, [fill](Byte b) { return b == fill; });
    }
    // Three blocks 1, 2, 3 filled with their numbers, their use counts set.
    void ThreeBlocks(std::array<Word, 3> calls) {
        for (Word h = 1; h <= 3; ++h) {
            ASSERT_EQ(Alloc(BlockSize, Byte(h)), h);
            E(h).Calls = calls[h - 1];
        }
    }

private:
    void* ballast_ = nullptr;
    Word ballast_size_ = 0;
};

TEST_F(VmmTest, FourthBlockSwapsOutTheLeastUsedAndAgesTheRest) {
    struct Case {
        std::array<Word, 3> calls;
        Word victim;
        std::array<Word, 3> after;
        Word fourth_calls;
    };
    const Case cases[] = {
        {{1, 1, 1}, 1, {0, 0, 0}, 1},            // tie: lowest handle
        {{4, 2, 2}, 2, {2, 0, 0}, 2},            // tie among the lowest
        {{254, 300, 3}, 3, {251, 297, 0}, 297},  // 254 and above never chosen
        {{253, 254, 254}, 1, {0, 1, 1}, 1},
    };
    LeaveFree(RoomForThree);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.calls));
        InitQuietly();
        ThreeBlocks(c.calls);
        VMM_Handle fourth = 0;
        ASSERT_TRUE(VMM_GetMem(fourth, BlockSize));
        EXPECT_EQ(fourth, 4);
        EXPECT_EQ(E(fourth).Calls, c.fourth_calls);
        for (Word h = 1; h <= 3; ++h) {
            EXPECT_EQ(E(h).Calls, c.after[h - 1]) << "handle " << h;
            EXPECT_EQ(E(h).Ort, h == c.victim ? HDD : Memory) << "handle " << h;
        }
        EXPECT_EQ(test::read_file(SwapFile(c.victim)), std::vector<Byte>(BlockSize, Byte(c.victim)));
    }
}

TEST_F(VmmTest, SwappedBlockComesBackAndItsFileGoes) {
    LeaveFree(RoomForThree);
    VMM_DiskOn = RecordDiskOn;
    VMM_DiskOff = RecordDiskOff;
    disk_events.clear();
    ThreeBlocks({1, 1, 1});
    const VMM_Handle fourth = Alloc(BlockSize, 4);
    ASSERT_EQ(E(1).Ort, HDD);
    EXPECT_EQ(E(1).Name, "1.vmm");

    // Reading block 1 back swaps out block 2 (count 0, lowest handle).
    EXPECT_TRUE(Holds(VMM_Pointer(1), BlockSize, 1));
    EXPECT_EQ(E(1).Calls, 1);
    EXPECT_FALSE(fs::exists(SwapFile(1)));
    EXPECT_EQ(E(2).Ort, HDD);
    EXPECT_EQ(test::read_file(SwapFile(2)), std::vector<Byte>(BlockSize, 2));

    EXPECT_TRUE(VMM_FreeMem(2));
    EXPECT_FALSE(fs::exists(SwapFile(2)));
    EXPECT_FALSE(VMM_FreeMem(2));
    EXPECT_EQ(VMM_Pointer(2), nullptr);
    EXPECT_EQ(VMM_Size(2), 0);
    EXPECT_EQ(VMM_Size(fourth), BlockSize);
    E(fourth).Calls = 65535;
    VMM_Pointer(fourth);
    EXPECT_EQ(E(fourth).Calls, 0);

    // One on/off pair around each swap-out, the read-back and the erase.
    const std::vector<std::string> pairs = {"on", "off", "on", "off", "on", "off", "on", "off"};
    EXPECT_EQ(disk_events, pairs);
}

TEST_F(VmmTest, SwapFileIsNamedByTheHandleNumber) {
    LeaveFree(RoomForThree);
    for (Word h = 1; h <= 12; ++h) Alloc(100, Byte(h));
    for (Word h = 1; h <= 11; ++h) E(h).Calls = 5;
    VMM_Handle big = 0;
    ASSERT_TRUE(VMM_GetMem(big, 3000));
    EXPECT_EQ(test::read_file(SwapFile(12)), std::vector<Byte>(100, 12));
    EXPECT_TRUE(fs::exists(SwapFile(1)));
    EXPECT_FALSE(fs::exists(SwapFile(3)));
}

TEST_F(VmmTest, BlocksAt254AreNeverSwappedOut) {
    LeaveFree(RoomForThree);
    ThreeBlocks({1, 1, 1});
    Alloc(BlockSize, 4);  // swaps out block 1
    for (Word h = 2; h <= 4; ++h) E(h).Calls = 254;
    EXPECT_EQ(VMM_Pointer(1), nullptr);
    EXPECT_EQ(E(1).Ort, HDD);
    VMM_Handle h = 0;
    try {
        VMM_GetMem(h, BlockSize);
        FAIL() << "expected a halt";
    } catch (const platform::Halt& halt) {
        EXPECT_EQ(halt.code, 255);
    }
}

TEST_F(VmmTest, ShortSwapWriteKeepsTheBlockInMemory) {
    LeaveFree(RoomForThree);
    ThreeBlocks({1, 1, 1});
    platform::arm_file_fault(2, platform::FileFault::DiskFull);  // the swap file's write
    VMM_Handle h = 77;
    EXPECT_FALSE(VMM_GetMem(h, BlockSize));
    EXPECT_EQ(h, 77);
    EXPECT_EQ(E(1).Ort, Memory);
    EXPECT_EQ(E(1).Calls, 1);
    EXPECT_TRUE(Holds(VMM_Pointer(1), BlockSize, 1));

    // The same when a read-back needs the room.
    Alloc(BlockSize, 4);  // now block 2 goes to disk: block 1 was just used
    ASSERT_EQ(E(2).Ort, HDD);
    platform::arm_file_fault(2, platform::FileFault::DiskFull);
    EXPECT_EQ(VMM_Pointer(2), nullptr);
    platform::disarm_file_fault();
    EXPECT_EQ(E(2).Ort, HDD);
    EXPECT_TRUE(Holds(VMM_Pointer(3), BlockSize, 3));
}

TEST_F(VmmTest, PinnedBlocksStayWhereTheyAre) {
    LeaveFree(RoomForThree);
    ThreeBlocks({1, 1, 1});
    Byte* first = VMM_Pointer(1);
    {
        const VMM_Pinned pin(1);
        const VMM_Pinned nested(1);
        ASSERT_EQ(pin.get(), first);
        Alloc(BlockSize, 4);  // block 1 has the fewest calls, yet block 2 goes
        EXPECT_EQ(E(1).Ort, Memory);
        EXPECT_EQ(E(2).Ort, HDD);
        EXPECT_TRUE(Holds(VMM_Pointer(2), BlockSize, 2));  // block 3 makes room for it
        EXPECT_EQ(E(3).Ort, HDD);
        EXPECT_TRUE(Holds(first, BlockSize, 1));
    }
    EXPECT_EQ(E(1).Pins, 0);
    E(1).Calls = 0;
    EXPECT_TRUE(Holds(VMM_Pointer(3), BlockSize, 3));  // unpinned, block 1 is the victim again
    EXPECT_EQ(E(1).Ort, HDD);
}

TEST_F(VmmTest, NothingButPinnedBlocksLeftToSwap) {
    LeaveFree(RoomForThree);
    ThreeBlocks({1, 1, 1});
    Alloc(BlockSize, 4);  // block 1 goes to disk
    const VMM_Pinned two(2), three(3), four(4);
    EXPECT_EQ(VMM_Pointer(1), nullptr);
    EXPECT_EQ(E(1).Ort, HDD);
    const VMM_Pinned one(1);
    EXPECT_EQ(one.get(), nullptr);
    EXPECT_EQ(E(1).Pins, 0);
    VMM_Handle h = 77;
    EXPECT_FALSE(VMM_GetMem(h, BlockSize));  // not the end: the pins go again
    EXPECT_EQ(h, 77);
}

TEST_F(VmmTest, HeapAllocationsSwapUnpinnedBlocksOutForRoom) {
    LeaveFree(RoomForThree);
    ThreeBlocks({1, 1, 1});
    const VMM_Pinned pin(1);
    void* record = nullptr;
    GetMem(record, 3500);
    EXPECT_EQ(E(1).Ort, Memory);
    EXPECT_EQ(E(2).Ort, HDD);
    EXPECT_EQ(E(3).Ort, HDD);
    void* more = nullptr;
    try {
        GetMem(more, 1000);
        FAIL() << "expected a heap overflow";
    } catch (const platform::RunError& error) {
        EXPECT_EQ(error.code, 203);
    }
    FreeMem(record, 3500);
    EXPECT_TRUE(Holds(VMM_Pointer(2), BlockSize, 2));
}

TEST_F(VmmTest, NewBlocksAreZeroAndEmptyOnesAreRefused) {
    const VMM_Handle used = Alloc(BlockSize, 0xAB);
    ASSERT_TRUE(VMM_FreeMem(used));
    VMM_Handle h = 0;
    ASSERT_TRUE(VMM_GetMem(h, BlockSize));
    EXPECT_TRUE(Holds(VMM_Pointer(h), BlockSize, 0));
    VMM_Handle empty = 77;
    EXPECT_FALSE(VMM_GetMem(empty, 0));
    EXPECT_EQ(empty, 77);
    VMM_Handle next = 0;
    ASSERT_TRUE(VMM_GetMem(next, 1));
    EXPECT_NE(next, h);
}

TEST_F(VmmTest, TableHoldsAtMost512Blocks) {
    for (Word i = 1; i <= MaxAnzahl; ++i) {
        VMM_Handle h = 0;
        ASSERT_TRUE(VMM_GetMem(h, 8));
        ASSERT_EQ(h, i);
    }
    VMM_Handle h = 9;
    EXPECT_FALSE(VMM_GetMem(h, 8));
    EXPECT_EQ(h, 9);
    for (Word bad : {0, 513, 65535}) {
        EXPECT_EQ(VMM_Pointer(bad), nullptr);
        EXPECT_FALSE(VMM_FreeMem(bad));
    }
}

// A process that has ended.
pid_t EndedProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The swap files live in a folder of the run's own under $TMPDIR, made at
// the first swap-out and gone with the run; the data directory holds none,
// and a file an earlier run or a person left there stays as it was. The
// folder a killed run left goes with its swap files; one of a run that goes
// on, or holding anything else, stays.
TEST_F(VmmTest, SwapFilesLiveInAFolderOfTheRunsOwn) {
    fs::create_directory("tmp");
    const test::Env runtime("XDG_RUNTIME_DIR", std::nullopt), tmpdir("TMPDIR", dir() + "/tmp");
    const std::string ended = "tmp/luma-" + std::to_string(EndedProcess()) + "-";
    const std::string running = "tmp/luma-" + std::to_string(getppid()) + "-abcdef";
    for (const std::string& folder : {ended + "abcdef", ended + "ghijkl", running}) {
        fs::create_directory(folder);
        test::write_file(folder + "/7.vmm", {7});
    }
    test::write_file(ended + "ghijkl/notiz.txt", {8});
    test::write_file("1.vmm", {1, 2, 3});
    InitQuietly();
    LeaveFree(RoomForThree);
    ThreeBlocks({1, 1, 1});
    EXPECT_EQ(VMM_Swap_Dir(), "");
    Alloc(BlockSize, 4);
    ASSERT_EQ(fs::path(VMM_Swap_Dir()).parent_path(), dir() + "/tmp");
    EXPECT_EQ(fs::status(VMM_Swap_Dir()).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(fs::exists(SwapFile(1)));
    const std::string folder = VMM_Swap_Dir();
    EXPECT_FALSE(fs::exists(ended + "abcdef"));
    EXPECT_EQ(test::read_file(ended + "ghijkl/notiz.txt"), std::vector<Byte>{8});
    EXPECT_EQ(test::read_file(running + "/7.vmm"), std::vector<Byte>{7});
    platform::run_exit_procedures();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(test::read_file("1.vmm"), std::vector<Byte>({1, 2, 3}));
}

// The write test makes a file of its own: a person's "vmm_chkd.dat" (and
// the next names) are neither changed nor removed.
TEST_F(VmmTest, TheWriteTestLeavesEveryFileAsItWas) {
    test::write_file("vmm_chkd.dat", {7});
    test::write_file("vmm_chkd0001.dat", {8});
    InitQuietly();
    EXPECT_EQ(VMM_Dir, "");
    EXPECT_EQ(test::read_file("vmm_chkd.dat"), std::vector<Byte>{7});
    EXPECT_EQ(test::read_file("vmm_chkd0001.dat"), std::vector<Byte>{8});
    EXPECT_FALSE(fs::exists("vmm_chkd0002.dat"));
}

TEST_F(VmmTest, UnwritableCurrentDirectoryMovesFilesToTheDataDirectory) {
    EXPECT_EQ(VMM_Dir, "");

    const test::Env xdg("XDG_DATA_HOME", dir() + "/share");
    platform::arm_file_fault(1, platform::FileFault::AccessDenied);  // the write test cannot create its file
    const std::string first = InitQuietly();
    platform::arm_file_fault(1, platform::FileFault::AccessDenied);
    const std::string second = InitQuietly();
    platform::disarm_file_fault();

    const std::string data_dir = dir() + "/share/luma_dat/";
    EXPECT_EQ(VMM_Dir, data_dir);
    EXPECT_TRUE(fs::is_directory(data_dir));
    EXPECT_NE(first.find("] Creating Dir: luma_dat\n"), std::string::npos) << first;
    EXPECT_EQ(second.find("Creating Dir"), std::string::npos) << second;
    test::write_file(data_dir + "LEVEL1.LVL", {1});
    EXPECT_EQ(Assign("level1.lvl"), data_dir + "LEVEL1.LVL");
    EXPECT_EQ(Assign("new.lvl"), data_dir + "new.lvl");
}

// A data directory nothing can be written into is the fallback itself: names
// stay relative (the shipped set behind them), and why nothing is saved is
// said once; a new start that can write forgets it.
TEST_F(VmmTest, AnUnwritableDataDirectoryStaysAndSaysWhy) {
    fs::create_directories("xdg/luma_dat");
    const test::Env xdg("XDG_DATA_HOME", dir() + "/xdg");
    fs::current_path("xdg/luma_dat");
    platform::arm_file_fault(1, platform::FileFault::NoInodes);
    const std::string said = InitQuietly();
    platform::disarm_file_fault();
    EXPECT_EQ(VMM_Dir, "");
    EXPECT_EQ(VMM_Read_Only_Reason(), "Schreibfehler auf Datenträger");
    EXPECT_NE(said.find("] Datenverzeichnis nicht beschreibbar (Schreibfehler auf Datentr\xC3\xA4ger): gespeichert wird nichts.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Creating Dir"), std::string::npos) << said;
    InitQuietly();
    EXPECT_EQ(VMM_Read_Only_Reason(), "");
    fs::current_path(dir());
}

TEST_F(VmmTest, LedUsesTheScrollLockBit) {
    platform::keyboard_status() = NUML;
    LedOn();
    EXPECT_EQ(platform::keyboard_status(), NUML | SCRL);
    LedOff();
    EXPECT_EQ(platform::keyboard_status(), NUML);
}

}  // namespace
