// The level's layers composed into V_Base_Screen, each as a grid of whole
// tiles, in list order: the game's frame and the editor's two views. Tiles
// that later opaque layers paint over are not drawn.
#pragma once
#include <array>

#include "level/level_lists.h"

// Where a layer draws its empty cells (tile 0, and tiles beyond the set) as tile 0.
enum class Empties : Byte {
    None,
    InMap,       // the map's empty cells only
    Everywhere,  // cells beyond the map too
};

// How a layer draws its tiles.
struct TileStyle {
    bool drawn = false;   // at all (a layer without a tile set draws none)
    bool opaque = false;  // else colour 0 is transparent
    Empties empties = Empties::None;
};

// The styles of the 16 combinations of CSolid, CDraw, CBack and CSprites,
// by a rule for the flags.
constexpr Word StyleCount = 16;
using TileStyles = std::array<TileStyle, StyleCount>;
constexpr TileStyles StylesBy(TileStyle (*Rule)(Word Flags)) {
    TileStyles styles{};
    for (Word Flags = 0; Flags < StyleCount; ++Flags) styles[Flags] = Rule(Flags);
    return styles;
}

// The game's layer rule: CBack draws every cell opaque, tile 0 and the
// cells beyond the map included; CSolid draws the other tiles opaque.
constexpr TileStyle GameStyle(Word Flags) {
    return {bool(Flags & CDraw), bool(Flags & (CBack | CSolid)), Flags & CBack ? Empties::Everywhere : Empties::None};
}
// How the game draws a layer by its flags: its view and the level's picture.
inline constexpr TileStyles GameStyles = StylesBy(GameStyle);

// Where the layers' grids lie. A layer's scroll position in pixels is Unit x
// (Scroll div Gran), its first cell is that div 16, and the cell's top-left
// corner lies at (Left, Top) less that mod 16. GranX and GranY below 1 count
// as 1.
struct LayerGrid {
    Longint Left = 0, Top = 0;
    Longint ScrollX = 0, ScrollY = 0;
    Longint Unit = 1;                    // 16 when the scroll position is in cells
    const TileStyles* Styles = nullptr;  // by the low four bits of a layer's Flags
    void (*Entities)() = nullptr;        // after the tiles of each layer with CSprites
};

// Every layer of the list as a grid of Columns x Rows tiles by Grid into
// V_Base_Screen; tiles reaching over its edges are clipped. Made for the
// game's 19 x 11 and the editor's 20 x 12.
template <int Columns, int Rows> void Draw_Layers(const LayerGrid& Grid);
