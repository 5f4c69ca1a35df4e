// The level file: header and chunks.
#pragma once
#include <string>

#include "level/level_lists.h"

// Result of reading a level file. On failure no level stays in memory.
struct LevelReadResult {
    bool ok = false;
    std::string message;  // German, names the file and what is wrong
};

// The game's reader: a fresh level from file Name (no platform or hero pictures).
LevelReadResult Load(const std::string& Name);
// The editor's reading core: also loads platform, switch and hero pictures and
// sets Level_Da / Level_Geaendert.
LevelReadResult Read_Level_For_Editor(const std::string& Name);
// The writing core: the open level to file Name, through a temporary file
// renamed over the target when complete. On failure the old file is untouched.
struct LevelWriteResult {
    bool ok = false;
    std::string message;
};
LevelWriteResult Write_Level(const std::string& Name);
