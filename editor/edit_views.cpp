// The editor's views: the pattern-mode view, the creature-mode view, the
// one-pixel frame and the tile picker.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "editor/tak_edit.h"
#include "game/layer_view.h"
#include "game/plattform.h"
#include "game/tak_play.h"
#include "gfx/ags.h"
#include "memory/vmm.h"
#include "platform/platform.h"

namespace Tak_Edit {

namespace {

constexpr Longint ScreenWidth = platform::kScreenWidth;
constexpr Longint ScreenHeight = platform::kScreenHeight;
constexpr Longint TileSide = 16;
// The creature view is composed with a margin of one cell around its window,
// so that it covers the partly visible cells.
constexpr Longint Margin = 16;
constexpr int MausColumns = ViewWidth / TileSide + 1;
constexpr int MausRows = ViewHeight / TileSide + 1;

constexpr Byte KeyExtended = 0;
constexpr Byte KeyEnter = 13;
constexpr Byte KeySpace = 32;
constexpr Byte KeyUp = 72;
constexpr Byte KeyLeft = 75;
constexpr Byte KeyRight = 77;
constexpr Byte KeyDown = 80;

// The editor's layer rule: CSolid draws the tiles opaque, and with CBack the
// empty cells of the map as tile 0; otherwise the tiles that are not 0 are
// drawn with colour 0 transparent.
constexpr TileStyle EditorStyle(Word Flags) {
    const bool solid = Flags & CSolid;
    return {bool(Flags & CDraw), solid, solid && (Flags & CBack) ? Empties::InMap : Empties::None};
}
constexpr TileStyles EditorStyles = StylesBy(EditorStyle);

void Row(Longint X, Longint XE, Longint Y) {
    if (Y < 0 || Y >= ScreenHeight) return;
    const Longint from = std::max<Longint>(X, 0), to = std::min<Longint>(XE, ScreenWidth - 1);
    if (from <= to) std::memset(V_Base_Screen + Y * ScreenWidth + from, HeFa, size_t(to - from + 1));
}

void Column(Longint X, Longint Y, Longint YE) {
    if (X < 0 || X >= ScreenWidth) return;
    for (Longint y = std::max<Longint>(Y, 0); y <= std::min<Longint>(YE, ScreenHeight - 1); ++y)
        V_Base_Screen[y * ScreenWidth + X] = HeFa;
}

// DrawFrame in 32 bits, for corners computed from level positions.
void Outline(Longint X, Longint Y, Longint XE, Longint YE) {
    if (X > XE) std::swap(X, XE);
    if (Y > YE) std::swap(Y, YE);
    Row(X, XE, Y);
    Row(X, XE, YE);
    Column(X, Y, YE);
    Column(XE, Y, YE);
}

enum class Platforms { OnTheirPaths, WhereTheyAre };

// Signs, hero, creatures and platforms with their switches and ranges, level
// pixel (ox, oy) at the target's top left.
void DrawEntities(Longint ox, Longint oy, Platforms Place) {
    for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next)
        Write_Centred(S->EditPic, S->pX - ox, S->pY - oy);
    if (Held) Write_Standing(Held->EditPic, Held->pX - ox, Held->pY - oy);
    for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next)
        Write_Standing(W->EditPic, W->pX - ox, W->pY - oy);
    for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next) {
        if (Place == Platforms::OnTheirPaths) FollowPath(*P);
        Write_Centred(P->EditPic, P->pX - ox, P->pY - oy);
        Write_Centred(P->SchalterPic, P->SchalterX - ox, P->SchalterY - oy);
        Outline(P->minX - ox, P->minY - oy, P->maxX - ox, P->maxY - oy);
    }
}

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
    Outline(TileSide * XS, TileSide * YS, TileSide * XE + TileSide - 1, TileSide * YE + TileSide - 1);
}

// A cursor key on the current tile: past the first or last tile it stops
// there; up from the first row or down from the last it does not move.
Byte MovedTile(Byte Tile, Byte Key) {
    switch (Key) {
        case KeyRight: return Tile < PatternTiles - 1 ? Byte(Tile + 1) : Tile;
        case KeyLeft: return Tile > 0 ? Byte(Tile - 1) : Tile;
        case KeyDown: return Tile + PickerColumns < PatternTiles ? Byte(Tile + PickerColumns) : Tile;
        case KeyUp: return Tile >= PickerColumns ? Byte(Tile - PickerColumns) : Tile;
        default: return Tile;
    }
}

// A cursor key on the moving corner of a marked block, which stays in the grid.
void MoveCorner(TBereich& B, Byte Key) {
    switch (Key) {
        case KeyRight: B.XE = std::min<Integer>(B.XE + 1, PickerColumns - 1); break;
        case KeyLeft: B.XE = std::max<Integer>(B.XE - 1, 0); break;
        case KeyDown: B.YE = std::min<Integer>(B.YE + 1, PickerRows - 1); break;
        case KeyUp: B.YE = std::max<Integer>(B.YE - 1, 0); break;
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
        if (Key == KeyEnter) return;
        if (Key == KeyExtended) MoveCorner(PBer, platform::read_key());
    }
}

}  // namespace

void ReDraw() {
    V_Base_Screen = PSchirm;
    Draw_Layers<ViewCellsX, ViewCellsY>({0, 0, XGlobal, YGlobal, TileSide, &EditorStyles, [] {
                     DrawEntities(TileSide * XGlobal, TileSide * YGlobal, Platforms::OnTheirPaths);
                 }});
}

void ReDrawMaus() {
    // The entities' pictures are fetched while the scratch screen is drawn on.
    const VMM_Pinned scratch(PSchmier);
    if (scratch.get()) {
        V_Base_Screen = scratch.get();
        Draw_Layers<MausColumns, MausRows>({Margin, Margin, ScreenMX, ScreenMY, 1, &EditorStyles, [] {
                         DrawEntities(ScreenMX - Margin, ScreenMY - Margin, Platforms::WhereTheyAre);
                     }});
        AGS_Screen_Copy(Margin, Margin, 0, 0, ViewWidth, ViewHeight, scratch.get(), PSchirm);
    }
    V_Base_Screen = PSchirm;
}

void DrawFrame(Integer X, Integer Y, Integer XE, Integer YE) { Outline(X, Y, XE, YE); }

void ChoosePatt() {
    const PEbene E = Nth_Ebene(Select);
    const Byte* Set = E && E->Pattern ? E->Pattern->Grafik : nullptr;
    Patter = std::min<Byte>(Patter, PatternTiles - 1);
    for (;;) {
        DrawPicker(Set);
        FrameBlock(Patter % PickerColumns, Patter / PickerColumns, Patter % PickerColumns, Patter / PickerColumns);
        const Byte Key = platform::read_key();
        if (Key == KeyEnter) return;
        if (Key == KeySpace) return MarkBlock(Set);
        if (Key == KeyExtended) Patter = MovedTile(Patter, platform::read_key());
    }
}

}  // namespace Tak_Edit
