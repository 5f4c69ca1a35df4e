// VMM: numbered memory blocks on the heap, swapped to disk when the heap runs
// short; Assign binds file names to the data directory VMM_Dir.
#pragma once
#include <array>
#include <string>

#include "platform/platform.h"

using VMM_Handle = Word;

constexpr Word MaxAnzahl = 512;
constexpr Byte Beweglich = 1;
constexpr Byte Starr = 2;
constexpr Byte Memory = 1;
constexpr Byte HDD = 2;
constexpr Byte SCRL = 16;
constexpr Byte NUML = 32;
constexpr Byte CAPL = 64;
constexpr Byte INS = 128;

struct TVMM_Handle {
    Word Number = 0;
    Word Calls = 0;
    Longint Size = 0;  // <= 0: free entry
    Byte Art = 0;
    Byte Ort = 0;
    std::string Name;  // swap file name while on disk
    Byte* Zeiger = nullptr;
    Word Pins = 0;  // while above 0 the block stays in memory (VMM_Pinned)
};
// Entries 1..512 (index 0 unused).
using TVMM_Table = std::array<TVMM_Handle, MaxAnzahl + 1>;
using PVMM_Handle = TVMM_Handle*;

extern TVMM_Table* VMM_Table;
extern std::string VMM_Dir;
extern void (*VMM_DiskOn)();
extern void (*VMM_DiskOff)();

// The path for Name inside VMM_Dir (DOS names: exact, then case-insensitive).
std::string Assign(const std::string& Name);

// A new block of Size bytes (1 or more), zero-filled; false for Size 0, and
// when only pinned blocks could make room.
bool VMM_GetMem(VMM_Handle& H, Word Size);
// Current address of block H (read back from disk if needed); nullptr for a
// free entry, or when no room can be made. Valid only until the next
// VMM_GetMem or VMM_Pointer or heap allocation (which may swap blocks out to
// make room), unless the block is pinned.
Byte* VMM_Pointer(Word H);
bool VMM_FreeMem(Word H);
// Size in bytes of block H, 0 for a free entry (no use counted).
Longint VMM_Size(Word H);

// Block H kept in memory while the object lives, so that its address stays
// valid across other VMM calls: the victim choice passes over pinned blocks.
// Pins nest. get() is nullptr (and nothing is pinned) when VMM_Pointer is.
class VMM_Pinned {
public:
    explicit VMM_Pinned(Word H);
    ~VMM_Pinned();
    VMM_Pinned(const VMM_Pinned&) = delete;
    VMM_Pinned& operator=(const VMM_Pinned&) = delete;
    Byte* get() const { return address_; }

private:
    Word handle_;
    Byte* address_;
};

void LedOn();
void LedOff();

// Start-up line, handle table, data directory choice. Re-initialises.
void VMM_Init();
// Whether VMM_Init chooses a data directory (the default): our tools, which
// name their files themselves, keep VMM_Dir empty and make no directory.
void VMM_Choose_Dir(bool Choose);
