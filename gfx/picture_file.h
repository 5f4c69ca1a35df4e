// Picture files read and written whole: cels (.cel) and pictures (.pic) with
// their 800-byte header, and intro pictures (.mon: 768-byte palette, 320 x 200
// pixels); and pictures to and from PNG.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/atv.h"
#include "platform/png.h"

// A picture in palette indices with its palette.
struct IndexedPicture {
    Longint Width = 0, Height = 0;
    std::vector<Byte> Pixels;  // Height rows of Width indices
    TColor Palette{};
};

enum class PictureKind { Pic, Cel, Mon };

// The kind named by the file name's extension (.pic, .cel, .mon, any case).
std::optional<PictureKind> Picture_Kind(const std::string& Name);

// "" when a Width x Height picture fits the kind, else what the kind holds:
// a .pic is 320 wide and at most 200 high, a .mon exactly 320 x 200, and a
// cel's pixel count fits its 16-bit field.
std::string Size_Refusal(PictureKind Kind, uint64_t Width, uint64_t Height);

// Reads the file Name (through Assign) of its kind: a cel or picture as the
// asset loader reads it (the memory manager must be started), a .mon of
// exactly 64768 bytes. False with the reason in Why.
bool Read_Picture_File(const std::string& Name, PictureKind Kind, IndexedPicture& Picture, std::string& Why);
// The palette of a picture file of any kind, by its name.
bool Read_Palette(const std::string& Name, TColor& Palette, std::string& Why);

// The file's bytes; pX, pY and the reserved header bytes are 0. The picture's
// size must fit the kind.
std::vector<Byte> Picture_File_Bytes(PictureKind Kind, const IndexedPicture& Picture);
// Writes them through a temporary file (platform::write_whole_file).
bool Write_Picture_File(const std::string& Name, PictureKind Kind, const IndexedPicture& Picture);

// An indexed PNG of the picture; with TransparentZero index 0 is transparent.
std::vector<Byte> Picture_Png(const IndexedPicture& Picture, bool TransparentZero);
// The same for a Width x Height picture whose rows Row gives top first.
std::vector<Byte> Picture_Png(const platform::PngRow& Row, Longint Width, Longint Height, const TColor& Palette,
                              bool TransparentZero);
// Writes it through a temporary file; false when libpng or the file fails.
bool Write_Png_File(const std::string& Name, const IndexedPicture& Picture, bool TransparentZero);

struct PngConversion {
    bool ok = false;
    std::string why;  // when not ok: what is wrong with the PNG
    IndexedPicture picture;
    Longint off_palette = 0;  // opaque pixels whose colour the palette lacks
};

// A PNG's bytes as a picture of the kind. An indexed PNG keeps its indices and
// palette (8-bit values rounded to the nearest 6-bit ones) unless MapIndexed.
// Any other PNG is mapped to Palette: a pixel with alpha below 128 becomes
// index 0, an opaque one the nearest colour (never index 0 in a cel), found
// once per colour.
PngConversion Picture_From_Png(const Byte* Bytes, size_t Size, PictureKind Kind, const TColor& Palette,
                               bool MapIndexed = false);

// A program icon of Side x Side pixels from a cel: the cel's topmost square
// (as wide as the cel; rows below the cel transparent), enlarged by the
// largest whole factor that fits, or reduced by the smallest whole divisor
// that fits (each block taking the nearest palette colour of its opaque
// pixels' mean, transparent where most of it is), centred on index 0.
IndexedPicture Icon_Picture(const IndexedPicture& Cel, Longint Side);

// Tile sets: 240 tiles of 16 x 16 pixels, tile n at byte 256 n.
constexpr Longint TileSetSide = 16;
constexpr int TileSetTiles = 240;
constexpr int TileSheetColumns = 20;
// The 240 tiles drawn as the tile picker draws them, 20 to a row: a picture
// of 320 x 192 pixels (its palette left black).
IndexedPicture Tile_Sheet(const Byte* Set);
// The first Count tiles (at most 240) cut from Picture row by row, Columns to
// a row, as a tile set; the others are 0. The picture holds them all.
std::vector<Byte> Tiles_From_Picture(const IndexedPicture& Picture, int Columns, int Count);
