// Tiled maps: the part of the map editor's document the level bridge needs,
// read from TMX or JSON (maps and their tile sets, embedded or external) and
// written as TMX with external tile sets.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tiled {

// A custom property; Type is "string", "int", "bool", "float", "color",
// "file" or "object", Value its text as TMX stores it ("true"/"false" for
// bools, the object id for objects).
struct Property {
    std::string Name, Type = "string", Value;
    friend bool operator==(const Property&, const Property&) = default;
};
using Properties = std::vector<Property>;

// The property named Name, or nullptr.
const Property* Find(const Properties& List, const std::string& Name);

// One tile of an image-collection tile set.
struct TileImage {
    int Id = 0;
    std::string Image;  // as written: relative to the tile set's file
    int Width = 0, Height = 0;
    std::string Type;  // what an object showing the tile is when it says nothing itself
    Properties Props;  // the same for its properties
    friend bool operator==(const TileImage&, const TileImage&) = default;
};

struct Tileset {
    int FirstGid = 1;
    std::string Source;  // the external tile set file as the map names it; "" when embedded
    std::string Name;
    int TileWidth = 0, TileHeight = 0, TileCount = 0, Columns = 0;
    std::string Image;  // a single-image tile set's picture, relative to its file; "" for a collection
    int ImageWidth = 0, ImageHeight = 0;
    std::string ObjectAlignment;  // "" (unspecified), "center", "bottom", ...
    std::vector<TileImage> Tiles;
    Properties Props;
    // Where the tile set's own file lies (the map's for an embedded one):
    // Image and the tiles' images are relative to it. Filled in by the reader.
    std::string BaseDir;
    friend bool operator==(const Tileset&, const Tileset&) = default;
};

// Bits of a gid that flip or rotate the tile; the rest is the tile's gid.
constexpr uint32_t FlipBits = 0xF0000000u;

struct Object {
    int Id = 0;
    std::string Name, Type;  // Type: TMX "type" or "class"
    double X = 0, Y = 0, Width = 0, Height = 0;
    uint32_t Gid = 0;  // a tile object's tile, 0 for a shape
    bool Point = false;
    bool Visible = true;
    Properties Props;
    friend bool operator==(const Object&, const Object&) = default;
};

enum class LayerKind { Tiles, Objects };

struct Layer {
    LayerKind Kind = LayerKind::Tiles;
    int Id = 0;
    std::string Name;
    bool Visible = true;
    double ParallaxX = 1, ParallaxY = 1;
    std::vector<uint32_t> Gids;  // Tiles: width x height gids, row by row
    std::vector<Object> Objects;
    Properties Props;
    friend bool operator==(const Layer&, const Layer&) = default;
};

struct Map {
    std::string Orientation = "orthogonal";
    bool Infinite = false;
    int Width = 0, Height = 0, TileWidth = 16, TileHeight = 16;
    int NextLayerId = 1, NextObjectId = 1;
    double ParallaxOriginX = 0, ParallaxOriginY = 0;  // where layers of every parallax factor meet
    Properties Props;
    std::vector<Tileset> Tilesets;  // by FirstGid, ascending
    std::vector<Layer> Layers;      // bottom first; group layers flattened in order
    friend bool operator==(const Map&, const Map&) = default;
};

// Opens a file the map names (an external tile set), by its path as the
// reader resolved it; nullopt when it cannot be read, with the reason in Why.
using FileOpener = std::function<std::optional<std::string>(const std::string& Path, std::string& Why)>;

struct MapRead {
    bool ok = false;
    std::string why;  // names the file and what is wrong
    Map map;
    std::vector<std::string> notes;  // what was left aside, a line each (e.g. image layers)
};

// What the reader accepts: the bytes of one map or tile set file; the cells
// of a map (a level's most) and of all its tile layers together; the memory
// a read may hold at once (the files' texts and parsed documents while they
// are in use, what the map keeps). Each is checked before the part is read.
constexpr size_t MaxFileBytes = 16u << 20;
constexpr int64_t MaxCells = 32767;
constexpr int64_t MaxLayerCells = 4 << 20;
constexpr size_t MaxReadBytes = 32u << 20;

// Reads the map in Bytes, named Path (TMX when it starts with '<' after
// blanks, else JSON). External tile sets are opened through Open, with their
// paths relative to the directory of the file that names them, each file once
// however often it is named. Layer data may be CSV or base64 (plain, zlib,
// gzip, zstd); decompression stops at the layer's size. Entities of XML are
// never expanded.
MapRead Read_Map(const std::string& Path, std::string Bytes, const FileOpener& Open);
// The same for a file on disk; external tile sets from disk too.
MapRead Read_Map_File(const std::string& Path);

// The map as TMX, tile layers as CSV, tile sets external (each with Source set)
// or embedded (Source empty).
std::string Tmx_Text(const Map& M);
// A tile set alone as a .tsx file.
std::string Tsx_Text(const Tileset& T);

}  // namespace tiled
