// The level file: a 1028-byte header, then chunks up to the end of the file,
// each a 2-byte identifier and its payload. Names are opened through Assign.
#pragma once
#include <string>

#include "level/level_lists.h"

// The bytes of a level file the readers take at most (far above the largest
// level), and the identifier before each record.
constexpr int64_t MaxLevelFileBytes = 16 * 1024 * 1024;
constexpr size_t LevelChunkIdentifierBytes = 2;

// Result of reading a level file. On failure no level stays in memory.
struct LevelReadResult {
    bool ok = false;
    std::string message;  // names the file and what is wrong
    std::string note;     // the same for a message box: short, in a player's words
};

// The game's reader: a fresh level from file Name (no platform or hero pictures).
// A hero chunk goes into the existing hero record, or a new one when Held is nil.
// The file is read with one read into a file image (see Take_Piece) whose
// tile sets and cell maps become the level's blocks in place. A file that
// cannot be opened, is larger than 16 MiB, ends inside the header, a chunk or
// an identifier, or whose dX x dY is not 1 to 32767, is refused: the level is
// released again and Held stays as it was.
LevelReadResult Load(const std::string& Name);
// The editor's reading core: also loads platform, switch and hero pictures and
// sets Level_Da := true, Level_Geaendert := false (both false when refused).
LevelReadResult Read_Level_For_Editor(const std::string& Name);

// The writing core: the open level to file Name with one gathering write (the
// records encoded in memory, tile sets and cell maps from where they lie) to a
// temporary file renamed over the target when complete. On success
// Level_Geaendert := false; on failure the old file, Level and Level_Geaendert
// are untouched.
struct LevelWriteResult {
    bool ok = false;
    std::string message;
    std::string note;  // for a message box
};
LevelWriteResult Write_Level(const std::string& Name);
// The bytes Write_Level writes ("" with no level open).
std::string Level_File_Bytes();

// What a walk through a level file meets, in file order. Records arrive with
// their links and pictures nil.
class LevelFileVisitor {
public:
    virtual ~LevelFileVisitor() = default;
    virtual void OnHeader(const TLevel& Kopf) = 0;
    // A chunk identifier at byte Offset of the file, before its payload.
    virtual void OnChunk(Longint Offset, Word Identifier) = 0;
    // The 61440 tile bytes after the record, in the file image: a visitor
    // keeps them as a block with Take_Piece.
    virtual void OnPattern(const TPGrafik& Record, Byte* Tiles) = 0;
    // The MapBytes bytes of the cell map after the record, in the file image.
    virtual void OnEbene(const TEbene& Record, Byte* Cells, Word MapBytes) = 0;
    virtual void OnSign(const TSign& Record) = 0;
    virtual void OnPlat(const TPlat& Record) = 0;
    virtual void OnHeld(const THeld& Record) = 0;
    virtual void OnWesen(const TWesen& Record) = 0;
    // An identifier that names no chunk: the next two bytes are the next identifier.
    virtual void OnUnknown(Word Identifier) = 0;
};
// Reads file Name chunk by chunk into Visitor; the same checks as Load.
LevelReadResult Walk_Level_File(const std::string& Name, LevelFileVisitor& Visitor);
