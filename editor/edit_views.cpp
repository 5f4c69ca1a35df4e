// The editor's views: the pattern-mode view, the creature-mode view, the
// one-pixel frame and the tile picker.
#include <algorithm>
#include <array>
#include <cstring>

#include "editor/tak_edit.h"
#include "gfx/ags.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "view/edit_pictures.h"
#include "view/layer_view.h"

namespace Tak_Edit {

namespace {

constexpr Longint ScreenWidth = platform::kScreenWidth;
constexpr Longint TileSide = 16;
// The creature view is composed with a margin of one cell around its window,
// so that it covers the partly visible cells.
constexpr Longint Margin = 16;
constexpr int MausColumns = ViewWidth / TileSide + 1;
constexpr int MausRows = ViewHeight / TileSide + 1;

constexpr Byte KeySpace = 32;

// The editor's layer rule: CSolid draws the tiles opaque, and with CBack the
// empty cells of the map as tile 0; otherwise the tiles that are not 0 are
// drawn with colour 0 transparent.
constexpr TileStyle EditorStyle(Word Flags) {
    const bool solid = Flags & CSolid;
    return {bool(Flags & CDraw), solid, solid && (Flags & CBack) ? Empties::InMap : Empties::None};
}
constexpr TileStyles EditorStyles = StylesBy(EditorStyle);

// The picker's grid: the 240 tiles row by row, opaque; without a tile set
// the grid's rows cleared to colour 0.
void DrawPicker(const Byte* Set) {
    V_Base_Screen = PSchirm;
    if (!Set) {
        std::memset(PSchirm, 0, size_t(ScreenWidth * TileSide * PickerRows));
        return;
    }
    constexpr uint32_t AllColumns = (uint32_t{1} << PickerColumns) - 1;
    std::array<Byte, PickerColumns> numbers;
    for (int J = 0; J < PickerRows; ++J) {
        for (int I = 0; I < PickerColumns; ++I) numbers[I] = Byte(J * PickerColumns + I);
        VSchreibeBS16Reihe(0, Word(TileSide * J), Set, numbers.data(), AllColumns);
    }
}

void FrameBlock(Longint XS, Longint YS, Longint XE, Longint YE) {
    Draw_Outline(TileSide * XS, TileSide * YS, TileSide * XE + TileSide - 1, TileSide * YE + TileSide - 1, HeFa);
}

// A cursor key on the current tile: past the first or last tile it stops
// there; up from the first row or down from the last it does not move.
Byte MovedTile(Byte Tile, Byte Key) {
    switch (Key) {
        case platform::kCharRight: return Tile < PatternTiles - 1 ? Byte(Tile + 1) : Tile;
        case platform::kCharLeft: return Tile > 0 ? Byte(Tile - 1) : Tile;
        case platform::kCharDown: return Tile + PickerColumns < PatternTiles ? Byte(Tile + PickerColumns) : Tile;
        case platform::kCharUp: return Tile >= PickerColumns ? Byte(Tile - PickerColumns) : Tile;
        default: return Tile;
    }
}

// A cursor key on the moving corner of a marked block, which stays in the grid.
void MoveCorner(TBereich& B, Byte Key) {
    switch (Key) {
        case platform::kCharRight: B.XE = std::min<Integer>(B.XE + 1, PickerColumns - 1); break;
        case platform::kCharLeft: B.XE = std::max<Integer>(B.XE - 1, 0); break;
        case platform::kCharDown: B.YE = std::min<Integer>(B.YE + 1, PickerRows - 1); break;
        case platform::kCharUp: B.YE = std::max<Integer>(B.YE - 1, 0); break;
        default: break;
    }
}

// The block PBer from the current tile, until Enter.
void MarkBlock(const Byte* Set) {
    const Integer c = Patter % PickerColumns, r = Patter / PickerColumns;
    PBer = {c, r, c, r};
    for (;;) {
        DrawPicker(Set);
        FrameBlock(PBer.XS, PBer.YS, PBer.XE, PBer.YE);
        const Byte Key = platform::read_key();
        if (Key == platform::kCharEnter) return;
        if (Key == platform::kCharExtended) MoveCorner(PBer, platform::read_key());
    }
}

}  // namespace

void ReDraw() {
    V_Base_Screen = PSchirm;
    Draw_Layers<ViewCellsX, ViewCellsY>(
        {0, 0, XGlobal, YGlobal, TileSide, &EditorStyles,
         [] { Draw_Edit_Pictures(TileSide * XGlobal, TileSide * YGlobal, PlatformPlace::OnTheirPaths, HeFa); }});
}

void ReDrawMaus() {
    // The entities' pictures are fetched while the scratch screen is drawn on.
    const VMM_Pinned scratch(PSchmier);
    if (scratch.get()) {
        V_Base_Screen = scratch.get();
        Draw_Layers<MausColumns, MausRows>(
            {Margin, Margin, ScreenMX, ScreenMY, 1, &EditorStyles,
             [] { Draw_Edit_Pictures(ScreenMX - Margin, ScreenMY - Margin, PlatformPlace::WhereTheyAre, HeFa); }});
        AGS_Screen_Copy(Margin, Margin, 0, 0, ViewWidth, ViewHeight, scratch.get(), PSchirm);
    }
    V_Base_Screen = PSchirm;
}

void DrawFrame(Integer X, Integer Y, Integer XE, Integer YE) { Draw_Outline(X, Y, XE, YE, HeFa); }

void ChoosePatt() {
    const PEbene E = Nth_Ebene(Select);
    const Byte* Set = E && E->Pattern ? E->Pattern->Grafik : nullptr;
    Patter = std::min<Byte>(Patter, PatternTiles - 1);
    for (;;) {
        DrawPicker(Set);
        FrameBlock(Patter % PickerColumns, Patter / PickerColumns, Patter % PickerColumns, Patter / PickerColumns);
        const Byte Key = platform::read_key();
        if (Key == platform::kCharEnter) return;
        if (Key == KeySpace) return MarkBlock(Set);
        if (Key == platform::kCharExtended) Patter = MovedTile(Patter, platform::read_key());
    }
}

}  // namespace Tak_Edit
