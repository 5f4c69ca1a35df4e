// Cnt: the container archive reader.
#pragma once
#include <string>

#include "platform/platform.h"

// A directory entry, stored as a length byte, 12 name characters and three little-endian 32-bit
// numbers: 1 + 12 + 12 = 25 bytes.
struct FatEntry {
    std::string Name;  // string[12]
    Longint Laenge = 0;
    Longint Von = 0;
    Longint Bis = 0;
};
constexpr size_t FatEntrySize = 25;

// Little-endian fields of the file records.
inline Word LeWord(const Byte* p) { return Word(p[0] | p[1] << 8); }
// Widening to unsigned first keeps a top byte of 128 or more from overflowing a signed shift.
inline Longint LeLongint(const Byte* p) {
    return Longint(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

extern std::string Cnt_Name;
extern Longint Cnt_Plus;
extern Longint Cnt_Pos;
extern bool Cnt_Offen;

bool Cnt_FileExists(const std::string& Name);
bool Cnt_Open(const std::string& Name);
bool Cnt_BlockRead(void* P, Word Anzahl);
bool Cnt_Close();

void Cnt_Init();
