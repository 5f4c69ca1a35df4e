// The open level as a Tiled map and back: tile sets as 16 x 16 tile sheets,
// layers as tile layers with their fields as properties, the entities as
// objects standing where they stand in the level.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/atv.h"
#include "tools/lvltool/tiled_map.h"

// A file that goes with the map, its path relative to the map's directory.
struct MapFile {
    std::string Path;
    std::string Bytes;
};

struct MapExport {
    tiled::Map Map;
    std::vector<MapFile> Files;      // tile sets, their sheets, the entities' pictures
    std::vector<std::string> Notes;  // cells the map cannot hold, pictures not found
};

// The open level (with its entities' edit pictures) as a map named Stem:
// tile sets and pictures get names starting with Stem. Palette colours the
// sheets and pictures.
MapExport Level_To_Map(const std::string& Stem, const TColor& Palette);

// Where a file that goes with the map is written: its path as wanted and its
// bytes in, the path the map refers to it by out; nullopt when it cannot be written.
using FilePlacer = std::function<std::optional<std::string>(const std::string& Path, const std::string& Bytes)>;
// Places the export's pictures, then the tile sets' own files, each referred
// to by the path it got; false as soon as one cannot be placed.
bool Place_Map_Files(MapExport& Export, const FilePlacer& Place);

// How the tile sets' pictures of a map come in: the PNG of a tile set by its
// path, and the palette for pictures that have none.
struct MapImport {
    bool ok = false;
    std::string why;                   // names the map and what is wrong
    std::vector<std::string> Notes;    // what was skipped or which of two values wins
    std::vector<MapFile> NewTileSets;  // .dat files of tile sets the level did not have
};

// The open level becomes the map's (the previous one released first). Name
// names the map in messages; pictures are read from the map's own tile set
// images through Read; Palette (when given) maps pictures without a palette.
MapImport Level_From_Map(const tiled::Map& M, const std::string& Name, const TColor* Palette);
// The files the map named Path names: external tile sets and pictures.
std::vector<std::string> Map_Inputs(const tiled::Map& M, const std::string& Path);
// The open level's tile set Old is called New, in its layers too.
void Rename_Tile_Set(const std::string& Old, const std::string& New);
