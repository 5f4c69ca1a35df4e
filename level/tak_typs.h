// Tak_Typs: the records of a level, the shared constants, the chunk
// identifiers and the log book.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/atv.h"

// Layer flags.
constexpr Word CSolid = 1;
constexpr Word CDraw = 2;
constexpr Word CBack = 4;
constexpr Word CSprites = 8;
// Sign kinds and motions.
constexpr Word C_Info_Sign = 1;
constexpr Word C_Start_Sign = 2;
constexpr Word C_Bonus_Sign = 3;
constexpr Word C_Kombi_Sign = 4;
constexpr Word CReLi = 1;
constexpr Word CHoRu = 2;
constexpr Word CKreis = 4;
// Platform paths and flags.
constexpr Word C_LR = 1;
constexpr Word C_HR = 2;
constexpr Word C_LoRu = 3;
constexpr Word C_RoLu = 4;
constexpr Word C_Kreis = 5;
constexpr Word C_An_Aus = 1;
// Creature kinds and state bits.
constexpr Word G_NiveauGag = 1;
constexpr Word G_Hai = 2;
constexpr Word G_4711 = 3;
constexpr Word G_CashSuccer = 4;
constexpr Word GFallen = 1;
constexpr Word GKillNextTime = 2;
// Hero control bits.
constexpr Word HLinks = 1;
constexpr Word HRechts = 2;
constexpr Word HSprung = 4;
constexpr Word HShoot = 8;
constexpr Word HWalking = 16;
constexpr Word HDown = 32;
// Bitmap font.
constexpr Word CGray = 0;
constexpr Word CBlue = 1;
constexpr Word CRed = 2;
constexpr Word CSmalldX = 6;
constexpr Word CSmalldY = 8;
constexpr Integer CXCenter = -1;
constexpr Integer CYCenter = -1;

// Sizes of the records in a level file (and on the heap).
constexpr Word TLevelSize = 1028;
constexpr Word TPGrafikSize = 264;
constexpr Word TEbeneSize = 532;
constexpr Word TSignSize = 272;
constexpr Word TPlatSize = 547;
constexpr Word THeldSize = 286;
constexpr Word TWesenSize = 282;
constexpr Word PatternBytes = 61440;   // 240 tiles of 16 x 16
constexpr Word MaxLevelCells = 32767;  // dX * dY

struct TLevel {
    std::string Name, Ersteller, Datum, Kommentar;
    Word dX = 0, dY = 0;
};

struct TPGrafik {
    Byte* Grafik = nullptr;  // 61440 bytes, tile n at 256 n
    std::string Name;
    TPGrafik* Next = nullptr;
};

struct TEbene {
    TPGrafik* Pattern = nullptr;
    std::string PatternName;
    std::string EbenenName;
    Byte* Daten = nullptr;  // dX * dY cells of 2 bytes, row by row
    Word Flags = 0;
    Integer Prioritaet = 0;
    Integer GranX = 0, GranY = 0;
    TEbene* Next = nullptr;
};

struct TSign {
    Integer pX = 0, pY = 0;
    Word Art = 0;
    Word Flags = 0;
    TSign* Next = nullptr;
    TCel EditPic = nullptr;
    std::string EditName;
};

struct TPlat {
    Integer SchalterX = 0, SchalterY = 0;
    Integer maxX = 0, maxY = 0;
    Integer minX = 0, minY = 0;
    Integer pX = 0, pY = 0;
    Word Art = 0;
    Word Flags = 0;
    bool AnAus = false;
    Word Counter = 0;
    TPlat* Next = nullptr;
    TCel SchalterPic = nullptr;
    TCel EditPic = nullptr;
    std::string SchalterName;
    std::string EditName;
};

struct TWesen {
    Integer Leben = 0;
    Integer R = 0;
    Integer vX = 0, vY = 0;
    Integer pX = 0, pY = 0;
    Word Art = 0;
    Word Flags = 0;
    Word Counter = 0;
    TWesen* Next = nullptr;
    TCel EditPic = nullptr;
    std::string EditName;
};

struct THeld {
    Integer Leben = 0;
    Integer Energie = 0;
    Integer Punkte1 = 0, Punkte2 = 0, Punkte3 = 0;
    Integer R = 0;
    Integer vX = 0, vY = 0;
    Integer pX = 0, pY = 0;
    Word Waffe = 0;
    Word Flags = 0;
    Word Counter = 0;
    TCel EditPic = nullptr;
    std::string EditName;
};

// File size of each record type.
template <class T> constexpr Word RecordSize = 0;
template <> inline constexpr Word RecordSize<TLevel> = TLevelSize;
template <> inline constexpr Word RecordSize<TPGrafik> = TPGrafikSize;
template <> inline constexpr Word RecordSize<TEbene> = TEbeneSize;
template <> inline constexpr Word RecordSize<TSign> = TSignSize;
template <> inline constexpr Word RecordSize<TPlat> = TPlatSize;
template <> inline constexpr Word RecordSize<TWesen> = TWesenSize;
template <> inline constexpr Word RecordSize<THeld> = THeldSize;

using PLevel = TLevel*;
using PPGrafik = TPGrafik*;
using PEbene = TEbene*;
using PSign = TSign*;
using PPlat = TPlat*;
using PWesen = TWesen*;
using PHeld = THeld*;

// Chunk identifiers of the level file (1 to 6), set again by Tak_Typs_Init.
extern Word CPatternChunk, CEbenenChunk, CSignChunk, CPlatChunk, CHeldChunk, CWesenChunk;

// Appends "Mem " + free heap (10 wide) + ": " + Was and CR LF to "logbuch.dat"
// in VMM_Dir, opened and closed per line. A line that cannot be written is
// skipped.
void Log(const std::string& Was);
// The log line for Was with the given free heap bytes (without line end).
std::string LogLine(int32_t FreeHeap, const std::string& Was);

// Records from the heap, zeroed, counted against the heap budget with their
// file sizes (a full heap is run-time error 203), and their release (nil is
// left alone; Record becomes nil). For TLevel, TPGrafik, TEbene, TSign,
// TPlat, TWesen and THeld.
template <class T> T* NewRecord();
template <class T> void DisposeRecord(T*& Record);

// Log lines, the scratch screen PSchmier, the chunk identifiers.
void Tak_Typs_Init();
