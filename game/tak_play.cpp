#include "game/tak_play.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/held.h"
#include "game/plattform.h"
#include "game/wesen.h"
#include "gfx/afs.h"
#include "gfx/ags.h"
#include "input/kbd.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "ui/tak_menu.h"

Integer XScreen = 0, YScreen = 0;
Word Counter = 0;
std::array<TStein, MaxSteine + 1> Steine{};
std::array<std::array<TCel, 13>, 3> HeldImage{};
std::array<std::array<TCel, 7>, 3> HaiImage{};
std::array<std::array<TCel, 11>, 3> _4711Image{};
std::array<TCel, 6> GeldImage{};
std::array<TCel, 4> SchalterImage{};
TCel SteinImage = nullptr;

namespace {

constexpr Integer ViewWidth = 288;
constexpr Integer ViewHeight = 160;
constexpr Integer FrameMs = 30;
constexpr int TilesAcross = 19;
constexpr int TilesDown = 11;
constexpr int TileCount = 240;
constexpr Longint NumberRow = 178;
constexpr Longint DigitPitch = 9;

const std::string NoHeroMessage = "LEVEL OHNE HELD!";

template <size_t Frames, class Fn>
void ForEachFrame(std::array<std::array<TCel, Frames>, 3>& Table, Fn fn) {
    for (int r = 1; r <= 2; ++r)
        for (size_t n = 1; n < Frames; ++n) fn(Table[r][n]);
}

// Every picture of the game, in the order of allocation and release.
template <class Fn>
void ForEachPicture(Fn fn) {
    fn(SteinImage);
    ForEachFrame(HeldImage, fn);
    ForEachFrame(HaiImage, fn);
    ForEachFrame(_4711Image, fn);
    for (size_t n = 1; n < GeldImage.size(); ++n) fn(GeldImage[n]);
    for (size_t n = 1; n < SchalterImage.size(); ++n) fn(SchalterImage[n]);
}

// "hai_l1.cel" ... "hai_l6.cel", then "hai_r1.cel" ...
template <size_t Frames>
void LoadFrames(const std::string& Stem, std::array<std::array<TCel, Frames>, 3>& Table) {
    for (int r = 1; r <= 2; ++r)
        for (size_t n = 1; n < Frames; ++n)
            AFS_Load_Cel(Stem + (r == 1 ? "_l" : "_r") + std::to_string(n) + ".cel", Table[r][n]);
}

void ShowMonitor() {
    TPic Monitor;
    Monitor.Image = ScreenSegment;
    Log("Lade \"monitor.pic\" (Play).");
    AFS_Load_Pic("monitor.pic", Monitor);
    Log("Geladen.");
}

constexpr uint32_t AllColumns = (uint32_t{1} << TilesAcross) - 1;

// The tile numbers of a view row, 0 (empty) outside the map and beyond the
// tile set, and the columns its layer draws.
struct ViewTiles {
    std::array<Byte, 32> number{};  // room for the cells read at once
    uint32_t drawn = 0;  // bit I: column I
};

// Cell by cell; `drawn` marks the tiles that are not 0.
void ReadCells(const TEbene& E, Longint c0, Longint r, ViewTiles& tiles) {
    if (r < 0 || r >= Level->dY || !E.Daten) return;
    const Byte* row = E.Daten + 2 * r * Level->dX;
    const Longint first = std::max<Longint>(0, -c0);
    const Longint last = std::min<Longint>(TilesAcross, Level->dX - c0);
    for (Longint I = first; I < last; ++I) {
        const Byte t = row[2 * (c0 + I)];
        tiles.number[I] = t < TileCount ? t : 0;
        tiles.drawn |= uint32_t{tiles.number[I] != 0} << I;
    }
}

#if defined(__SSE2__)
// The map's cells from column c0 of row r when the view's columns lie in the
// row and 24 cells can be read there; else null.
const Byte* WholeViewRow(const TEbene& E, Longint c0, Longint r) {
    constexpr Longint CellsRead = 24;
    if (r < 0 || r >= Level->dY || !E.Daten || c0 < 0 || c0 + TilesAcross > Level->dX) return nullptr;
    const Longint offset = 2 * (r * Level->dX + c0);
    return offset + 2 * CellsRead <= CellMapBytes() ? E.Daten + offset : nullptr;
}

// The same as ReadCells for a whole view row, 16 and 8 cells at a time: the
// tile number is the low byte of a cell.
void ReadCells(const Byte* cells, ViewTiles& tiles) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i last_tile = _mm_set1_epi8(char(TileCount - 1));
    const auto numbers = [&](size_t at, bool pair) {
        const auto low_bytes = [&](size_t k) {
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16 * k)),
                                 _mm_set1_epi16(0x00FF));
        };
        const __m128i n = _mm_packus_epi16(low_bytes(at), pair ? low_bytes(at + 1) : zero);
        return _mm_and_si128(n, _mm_cmpeq_epi8(_mm_min_epu8(n, last_tile), n));
    };
    const __m128i left = numbers(0, true), right = numbers(2, false);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tiles.number.data()), left);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tiles.number.data() + 16), right);
    const auto empty = [&](__m128i n) { return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(n, zero))); };
    tiles.drawn = ~(empty(left) | empty(right) << 16) & AllColumns;
}
#endif

// The view's columns c0 .. c0 + 18 of map row r for layer E.
ViewTiles ViewRow(const TEbene& E, Longint c0, Longint r) {
    ViewTiles tiles;
#if defined(__SSE2__)
    if (const Byte* cells = WholeViewRow(E, c0, r))
        ReadCells(cells, tiles);
    else
#endif
        ReadCells(E, c0, r, tiles);
    if (E.Flags & CBack) tiles.drawn = AllColumns;
    return tiles;
}

// A layer's view: how far into their first tile its rows and columns start,
// and its view rows.
struct LayerView {
    Longint ox = 0, oy = 0;
    std::array<ViewTiles, TilesDown> rows;
};

bool HasTiles(const TEbene& E) { return E.Pattern && E.Pattern->Grafik; }

LayerView ReadView(const TEbene& E) {
    const Longint sx = XScreen / std::max<Integer>(E.GranX, 1);
    const Longint sy = YScreen / std::max<Integer>(E.GranY, 1);
    LayerView view;
    view.ox = sx % 16;
    view.oy = sy % 16;
    // All rows first, so that their map reads overlap rather than each waiting
    // behind the tiles drawn before it.
    for (int J = 0; J < TilesDown; ++J) view.rows[J] = ViewRow(E, sx / 16, sy / 16 + J);
    return view;
}

// The columns of a view whose tiles lie wholly under drawn tiles of a row of
// an upper view whose tiles start d pixels further left: under one of its
// tiles when d is 0, else under two neighbours.
uint32_t ColumnsUnder(uint32_t drawn, Longint d) {
    if (d == 0) return drawn;
    return (d < 0 ? drawn << 1 & drawn : drawn & drawn >> 1) & AllColumns;
}

// The columns of every row of `lower` that the drawn tiles of `upper`, an
// opaque layer drawn later, paint over.
void AddHidden(const LayerView& lower, const LayerView& upper, std::array<uint32_t, TilesDown>& hidden) {
    const Longint dx = upper.ox - lower.ox, dy = upper.oy - lower.oy;
    const auto under = [&](int J) { return J >= 0 && J < TilesDown ? ColumnsUnder(upper.rows[J].drawn, dx) : 0; };
    const int above = dy < 0 ? -1 : 0;
    for (int J = 0; J < TilesDown; ++J) hidden[J] |= under(J + above) & (dy == 0 ? AllColumns : under(J + above + 1));
}

bool DrawsOpaque(const TEbene& E) { return E.Flags & (CBack | CSolid); }

// The view of the layer read last in a frame: the next opaque layer is read
// for every layer under it and again when it is drawn itself.
struct LastView {
    const TEbene* layer = nullptr;
    LayerView view;

    const LayerView& Of(const TEbene& E) {
        if (layer != &E) {
            view = ReadView(E);
            layer = &E;
        }
        return view;
    }
};

// The tiles of E that the opaque layers drawn after it paint over (the entity
// steps between them leave the maps as they are).
std::array<uint32_t, TilesDown> HiddenTiles(const TEbene& E, const LayerView& view, LastView& last) {
    std::array<uint32_t, TilesDown> hidden{};
    for (PEbene F = E.Next; F != Ebenen_List_Ende; F = F->Next)
        if ((F->Flags & CDraw) && DrawsOpaque(*F) && HasTiles(*F)) AddHidden(view, last.Of(*F), hidden);
    return hidden;
}

void DrawLayer(const TEbene& E, LastView& last) {
    if (!HasTiles(E)) return;
    const LayerView view = last.Of(E);
    const std::array<uint32_t, TilesDown> hidden = HiddenTiles(E, view, last);
    const auto draw_row = DrawsOpaque(E) ? VSchreibeBS16Reihe : VSchreibeSp16Reihe;
    for (int J = 0; J < TilesDown; ++J)
        draw_row(Word(16 - view.ox), Word(16 * J + 16 - view.oy), E.Pattern->Grafik, view.rows[J].number.data(),
                 view.rows[J].drawn & ~hidden[J]);
}

void EntityStep() {
    Schildbuerger();
    Heldentaten();
    Plattformierungen();
    WesenTliches();
    Steinschlag();
}

void DrawNumber(const std::string& Text, Longint Column) {
    for (size_t i = 0; i < Text.size(); ++i) {
        const Byte* lib = VMM_Pointer(MenPic.Image);
        if (!lib) return;
        AGS_Screen_Copy(ScoreDigitX + ScoreDigitDX * C2N(Text[i]), 0, Column + DigitPitch * Longint(i),
                        NumberRow, ScoreDigitDX, ScoreDigitDY, lib, PSchirm);
    }
}

void EmptyCharacterBuffer() {
    while (platform::key_pressed()) platform::read_key();
}

void Frame() {
    platform::timer_reset();
    ++Counter;
    Place_Camera();
    Draw();
    Draw_Zahlen(Held->Punkte1, Held->Punkte2, Held->Leben);
    Keys_To_Flags();
    EmptyCharacterBuffer();
    while (!platform::timer_done()) {
    }
}

void StartGame(Integer Geld, Integer Konto, Integer Leben) {
    Held->Punkte1 = Geld;
    Held->Punkte2 = Konto;
    Held->Leben = Leben;
    Held->Flags = 0;
    Held->Counter = 1;
    for (TStein& s : Steine) s.Aktiv = false;
}

}  // namespace

PlayResult Play(const std::string& Welchen, Integer& Geld, Integer& Konto, Integer& Leben) {
    Log("Lade Level (Play).");
    const LevelReadResult read = Load(Welchen);
    if (!read.ok) {
        Log(read.message);
        return {false, read.message};
    }
    Log("Geladen.");
    if (!Held) {
        Log(NoHeroMessage);
        Game_Kill_Level();
        return {false, NoHeroMessage};
    }
    ShowMonitor();
    Log("Lade Gfx (Play).");
    LoadGFX();
    Log("Geladen.");
    StartGame(Geld, Konto, Leben);
    Log("Spielen ... (Play).");
    platform::timer_set(FrameMs);
    do {
        Frame();
    } while (!KBD_Scan[KBD_Esc]);
    Geld = Held->Punkte1;
    Konto = Held->Punkte2;
    Leben = Held->Leben;
    Log("Fertig gespielt.");
    Log("Kille Level (Play).");
    Game_Kill_Level();
    Log("Gekillt.");
    Log("Kille Gfx (Play).");
    KillGFX();
    Log("Gekillt.");
    return {true, ""};
}

void LoadGFX() {
    ForEachPicture([](TCel& Cel) { Cel = NewCelHeader(); });
    AFS_Load_Cel("stein.cel", SteinImage);
    AFS_Load_Cel("s_an.cel", SchalterImage[1]);
    AFS_Load_Cel("s_aus.cel", SchalterImage[2]);
    AFS_Load_Cel("plat.cel", SchalterImage[3]);
    for (int n = 1; n <= 5; ++n) AFS_Load_Cel("geld" + std::to_string(n) + ".cel", GeldImage[n]);
    LoadFrames("hai", HaiImage);
    LoadFrames("4711", _4711Image);
    LoadFrames("held", HeldImage);
}

void KillGFX() { ForEachPicture([](TCel& Cel) { FreeCel(Cel); }); }

void Draw() {
    V_Base_Screen = VMM_Pointer(PSchmier);
    if (!V_Base_Screen) {
        V_Base_Screen = PSchirm;
        return;
    }
    LastView last;
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
        if (E->Flags & CDraw) DrawLayer(*E, last);
        if (E->Flags & CSprites) EntityStep();
    }
    if (const Byte* scratch = VMM_Pointer(PSchmier))
        AGS_Screen_Copy(16, 16, 16, 8, ViewWidth, ViewHeight, scratch, PSchirm);
    V_Base_Screen = PSchirm;
}

void Draw_Zahlen(Longint Geld, Longint Konto, Longint Leben) {
    DrawNumber(std::to_string(Geld), 58);
    DrawNumber(std::to_string(Konto), 159);
    DrawNumber(std::to_string(Leben).substr(0, 1), 284);
}

Byte C2N(char Was) { return Was >= '0' && Was <= '9' ? Byte(Was - '0') : 0; }

void Place_Camera() {
    XScreen = Integer(Held->pX - 144);
    YScreen = Integer(Held->pY - 100);
    if (XScreen < 0) XScreen = 0;
    if (YScreen < 0) YScreen = 0;
    const Word MaxX = Word(Level->dX * 16 - ViewWidth);
    const Word MaxY = Word(Level->dY * 16 - ViewHeight);
    if (XScreen > MaxX) XScreen = Integer(MaxX);
    if (YScreen > MaxY) YScreen = Integer(MaxY);
}

void Keys_To_Flags() {
    Word& F = Held->Flags;
    if (KBD_Scan[KBD_CDO])
        F |= HDown;
    else
        F &= Word(~HDown);
    if (KBD_Scan[KBD_CTL]) F |= HSprung;
    if (KBD_Scan[KBD_ALT]) F |= HShoot;
    if (KBD_Scan[KBD_CRI]) F = Word((F | HRechts | HWalking) & ~HLinks);
    if (KBD_Scan[KBD_CLE]) F = Word((F | HLinks | HWalking) & ~HRechts);
}

Longint N(double v) { return Longint(std::lround(v)); }

void Draw_Centred(TCel Cel, Longint x, Longint y) {
    if (Cel) AGS_Write_Cel(x + 16 - XScreen - Cel->dX / 2, y + 16 - YScreen - Cel->dY / 2, Cel);
}

void Draw_Standing(TCel Cel, Longint x, Longint y) {
    if (Cel) AGS_Write_Cel(x + 16 - XScreen - Cel->dX / 2, y + 16 - YScreen - Cel->dY, Cel);
}

PEbene First_Sprite_Layer() {
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if (E->Flags & CSprites) return E;
    return nullptr;
}

Byte Sprite_Cell(Longint x, Longint y) {
    const PEbene E = First_Sprite_Layer();
    return E ? CellTile(*E, x / 16, y / 16) : 0;
}

void Tak_Play_Init() {
    XScreen = 0;
    YScreen = 0;
    Counter = 0;
    Steine = {};
    HeldImage = {};
    HaiImage = {};
    _4711Image = {};
    GeldImage = {};
    SchalterImage = {};
    SteinImage = nullptr;
}
