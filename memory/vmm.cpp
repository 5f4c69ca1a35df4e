#include "memory/vmm.h"

#include <cstring>

#include "memory/heap.h"
#include "platform/data_dir.h"

TVMM_Table* VMM_Table = nullptr;
std::string VMM_Dir;
void (*VMM_DiskOn)() = LedOn;
void (*VMM_DiskOff)() = LedOff;

namespace {

bool ChooseDir = true;

constexpr Longint Headroom = 1024;
constexpr Word NeverVictim = 254;
constexpr int HaltNoRoom = 255;
// The table as the original record layout counts it on the heap: 512 entries
// of 27 bytes (Number, Calls, Size, Art, Ort, string[12], Zeiger).
constexpr Word TableHeapBytes = MaxAnzahl * 27;

const std::string SwapSuffix = ".vmm";
const std::string CheckFile = "vmm_chkd.dat";
const std::string DataDirName = "luma_dat";

constexpr int DosReadError = 100;
constexpr int HeapOverflow = 203;

platform::ExitProcedure ExitSave = nullptr;

TVMM_Handle& Entry(Word H) { return (*VMM_Table)[H]; }
bool IsUsed(const TVMM_Handle& e) { return e.Size > 0; }
bool ValidHandle(Word H) { return VMM_Table != nullptr && H >= 1 && H <= MaxAnzahl; }

std::string NrStr(Word Nummer) { return std::to_string(Nummer); }

void SetFlag(Byte Flag) {
    platform::keyboard_status() |= Flag;
    platform::keyboard_lights_update();
}

void ClrFlag(Byte Flag) {
    platform::keyboard_status() &= Byte(~Flag);
    platform::keyboard_lights_update();
}

bool RoomFor(Longint Size) { return platform::max_avail() > Size + Headroom; }

// 0 when every entry is in use (or the table is gone after the exit procedure).
Word FirstFreeEntry() {
    if (VMM_Table == nullptr) return 0;
    for (Word i = 1; i <= MaxAnzahl; ++i)
        if (!IsUsed(Entry(i))) return i;
    return 0;
}

// The movable, unpinned in-memory block with the fewest calls (below 254),
// the lowest handle on a tie; 0 when there is none.
Word ChooseVictim() {
    Word best = NeverVictim;
    Word victim = 0;
    for (Word i = 1; i <= MaxAnzahl; ++i) {
        const TVMM_Handle& e = Entry(i);
        if (IsUsed(e) && e.Calls < best && e.Ort == Memory && e.Art == Beweglich && e.Pins == 0) {
            victim = i;
            best = e.Calls;
        }
    }
    return victim;
}

void Age(Word Count) {
    for (Word i = 1; i <= MaxAnzahl; ++i) {
        TVMM_Handle& e = Entry(i);
        if (IsUsed(e) && e.Art == Beweglich) e.Calls = e.Calls < Count ? 0 : Word(e.Calls - Count);
    }
}

Word HighestCalls() {
    Word highest = 1;
    for (Word i = 1; i <= MaxAnzahl; ++i)
        if (IsUsed(Entry(i)) && Entry(i).Calls > highest) highest = Entry(i).Calls;
    return highest;
}

void AllocateBlock(TVMM_Handle& e, Word Size) {
    void* block = nullptr;
    GetMem(block, Size);
    e.Zeiger = static_cast<Byte*>(block);
}

void ReleaseBlock(TVMM_Handle& e) {
    void* block = e.Zeiger;
    FreeMem(block, Word(e.Size));
    e.Zeiger = nullptr;
}

// Writes the block to its swap file. False when the data did not all reach
// the disk; a partial file is removed.
bool WriteSwapFile(const std::string& Name, const TVMM_Handle& e) {
    const std::string path = Assign(Name);
    platform::File f;
    if (!f.create(path)) platform::run_error(platform::dos_error_code(), path);
    const bool written = f.write(e.Zeiger, size_t(e.Size)) == size_t(e.Size);
    const bool complete = f.close() && written;
    if (!complete) platform::erase_file(path);
    return complete;
}

void EraseSwapFile(const std::string& Name) {
    const std::string path = Assign(Name);
    if (!platform::erase_file(path)) platform::run_error(platform::dos_error_code(), path);
}

void ReadSwapFile(const std::string& Name, Byte* Ziel, Longint Size) {
    const std::string path = Assign(Name);
    platform::File f;
    if (!f.open_read(path)) platform::run_error(platform::dos_error_code(), path);
    if (f.read(Ziel, size_t(Size)) != size_t(Size)) platform::run_error(DosReadError, path);
    f.close();
    EraseSwapFile(Name);
}

// Moves the block V to disk and ages all movable blocks by its count. False
// when the write came up short: the block then stays in memory as it was.
bool SwapOut(Word V) {
    TVMM_Handle& e = Entry(V);
    const std::string name = NrStr(V) + SwapSuffix;
    VMM_DiskOn();
    const bool complete = WriteSwapFile(name, e);
    VMM_DiskOff();
    if (!complete) return false;
    e.Ort = HDD;
    e.Name = name;
    ReleaseBlock(e);
    Age(e.Calls);
    return true;
}

// An in-memory block is pinned: room may be made once it is released.
bool AnyPinned() {
    for (Word i = 1; i <= MaxAnzahl; ++i)
        if (IsUsed(Entry(i)) && Entry(i).Ort == Memory && Entry(i).Pins > 0) return true;
    return false;
}

enum class Room { Made, ShortWrite, OnlyPinned, NoVictim };

// Swaps blocks out until Size fits.
Room MakeRoom(Longint Size) {
    while (!RoomFor(Size)) {
        const Word victim = ChooseVictim();
        if (victim == 0) return AnyPinned() ? Room::OnlyPinned : Room::NoVictim;
        if (!SwapOut(victim)) return Room::ShortWrite;
    }
    return Room::Made;
}

void ClaimEntry(Word I, Word Size, Word Calls) {
    TVMM_Handle& e = Entry(I);
    AllocateBlock(e, Size);
    std::memset(e.Zeiger, 0, Size);
    e.Pins = 0;
    e.Ort = Memory;
    e.Size = Size;
    e.Calls = Calls;
    e.Number = I;
    e.Name.clear();
    e.Art = Beweglich;
}

// The heap's overflow handler: an allocation outside the manager that does
// not fit swaps out one block after another.
bool SwapOutForHeap(size_t) {
    const Word victim = ChooseVictim();
    return victim != 0 && SwapOut(victim);
}

// Frees every block and the table. Swap files of this run are removed;
// errors are ignored, as nothing can be done about them any more. A block
// whose read-back was stopped by an error is on disk and on the heap.
void ReleaseTable() {
    if (platform::heap_error == SwapOutForHeap) platform::heap_error = nullptr;
    if (VMM_Table == nullptr) return;
    for (Word i = 1; i <= MaxAnzahl; ++i) {
        TVMM_Handle& e = Entry(i);
        if (!IsUsed(e)) continue;
        if (e.Ort == HDD) platform::erase_file(Assign(e.Name));
        ReleaseBlock(e);
        e.Size = 0;
    }
    delete VMM_Table;
    VMM_Table = nullptr;
    platform::heap_give(RoundedHeapSize(TableHeapBytes));
}

void VMM_Exit() {
    platform::ExitProc = ExitSave;
    ReleaseTable();
}

void InstallExitProcedure() {
    if (platform::ExitProc == VMM_Exit) return;
    ExitSave = platform::ExitProc;
    platform::ExitProc = VMM_Exit;
}

void AllocateTable() {
    if (!platform::heap_take(RoundedHeapSize(TableHeapBytes))) platform::run_error(HeapOverflow);
    VMM_Table = new TVMM_Table();
    platform::heap_error = SwapOutForHeap;
}

bool CurrentDirectoryWritable() {
    platform::File f;
    if (!f.create(CheckFile)) return false;
    const bool closed = f.close();
    platform::erase_file(CheckFile);
    return closed;
}

// Creates Dir and any missing parent directories.
void MakeDirectories(const std::string& Dir) {
    for (size_t slash = Dir.find('/', 1);; slash = Dir.find('/', slash + 1)) {
        const std::string part = Dir.substr(0, slash);
        if (!platform::directory_exists(part) && !platform::make_directory(part))
            platform::run_error(platform::dos_error_code(), part);
        if (slash == std::string::npos) return;
    }
}

void UseFallbackDirectory() {
    const std::string dir = platform::home_data_dir();
    VMM_Dir = dir + "/";
    if (platform::directory_exists(dir)) return;
    MakeDirectories(dir);
    platform::console_startup_line("Creating Dir: " + DataDirName);
}

}  // namespace

std::string Assign(const std::string& Name) { return platform::resolve_path(VMM_Dir + Name); }

bool VMM_GetMem(VMM_Handle& H, Word Size) {
    if (Size == 0) return false;
    if (RoomFor(Size)) {
        const Word i = FirstFreeEntry();
        if (i == 0) return false;
        ClaimEntry(i, Size, 1);
        H = i;
        return true;
    }
    const Word j = FirstFreeEntry();
    if (j == 0) return false;
    const Room room = MakeRoom(Size);
    if (room == Room::NoVictim) platform::halt(HaltNoRoom);
    if (room != Room::Made) return false;
    ClaimEntry(j, Size, HighestCalls());
    H = j;
    return true;
}

Byte* VMM_Pointer(Word H) {
    if (!ValidHandle(H) || !IsUsed(Entry(H))) return nullptr;
    TVMM_Handle& e = Entry(H);
    ++e.Calls;
    if (e.Ort == Memory) return e.Zeiger;
    if (MakeRoom(e.Size) != Room::Made) return nullptr;
    AllocateBlock(e, Word(e.Size));
    VMM_DiskOn();
    ReadSwapFile(e.Name, e.Zeiger, e.Size);
    VMM_DiskOff();
    e.Ort = Memory;
    return e.Zeiger;
}

bool VMM_FreeMem(Word H) {
    if (!ValidHandle(H) || !IsUsed(Entry(H))) return false;
    TVMM_Handle& e = Entry(H);
    if (e.Ort == HDD) {
        VMM_DiskOn();
        EraseSwapFile(e.Name);
        VMM_DiskOff();
    } else {
        ReleaseBlock(e);
    }
    e.Size = 0;
    return true;
}

VMM_Pinned::VMM_Pinned(Word H) : handle_(H), address_(VMM_Pointer(H)) {
    if (address_) ++Entry(H).Pins;
}

VMM_Pinned::~VMM_Pinned() {
    if (address_ && ValidHandle(handle_) && Entry(handle_).Pins > 0) --Entry(handle_).Pins;
}

Longint VMM_Size(Word H) {
    if (!ValidHandle(H) || !IsUsed(Entry(H))) return 0;
    return Entry(H).Size;
}

void LedOn() { SetFlag(SCRL); }
void LedOff() { ClrFlag(SCRL); }

void VMM_Init() {
    platform::console_startup_line("VMM Version 1.03");
    ReleaseTable();
    AllocateTable();
    InstallExitProcedure();
    VMM_DiskOn = LedOn;
    VMM_DiskOff = LedOff;
    VMM_Dir.clear();
    if (ChooseDir && !CurrentDirectoryWritable()) UseFallbackDirectory();
}

void VMM_Choose_Dir(bool Choose) { ChooseDir = Choose; }
