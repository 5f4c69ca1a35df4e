#include "view/layer_view.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/ags.h"

namespace {

constexpr int TileCount = 240;
constexpr int MaxGridColumns = 20;
constexpr int MaxGridRows = 12;

// The tile numbers of a view row, 0 (empty) outside the map and beyond the
// tile set, and the columns its layer draws.
struct ViewTiles {
    std::array<Byte, 32> number{};  // room for the cells read at once
    uint32_t drawn = 0;             // bit I: column I
};

// Cell by cell; `drawn` marks the tiles that are not 0, `inside` the columns
// in the map.
void ReadCells(const TEbene& E, Longint c0, Longint r, int Columns, ViewTiles& tiles, uint32_t& inside) {
    if (r < 0 || r >= Level->dY || !E.Daten) return;
    const Byte* row = E.Daten + 2 * r * Level->dX;
    const Longint first = std::max<Longint>(0, -c0);
    const Longint last = std::min<Longint>(Columns, Level->dX - c0);
    for (Longint I = first; I < last; ++I) {
        const Byte t = row[2 * (c0 + I)];
        tiles.number[I] = t < TileCount ? t : 0;
        tiles.drawn |= uint32_t{tiles.number[I] != 0} << I;
        inside |= uint32_t{1} << I;
    }
}

#if defined(__SSE2__)
constexpr Longint CellsRead = 24;
static_assert(MaxGridColumns <= CellsRead);

// The map's cells from column c0 of row r when the view's columns lie in the
// row and 24 cells can be read there; else null.
[[gnu::always_inline]] inline const Byte* WholeViewRow(const TEbene& E, Longint c0, Longint r, int Columns) {
    if (r < 0 || r >= Level->dY || !E.Daten || c0 < 0 || c0 + Columns > Level->dX) return nullptr;
    const Longint offset = 2 * (r * Level->dX + c0);
    return offset + 2 * CellsRead <= CellMapBytes() ? E.Daten + offset : nullptr;
}

// The same as ReadCells for a whole view row, 16 and 8 cells at a time: the
// tile number is the low byte of a cell.
[[gnu::always_inline]] inline void ReadCells(const Byte* cells, uint32_t all, ViewTiles& tiles) {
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
    tiles.drawn = ~(empty(left) | empty(right) << 16) & all;
}
#endif

// A layer's view: how far into their first tile its rows and columns start,
// and its view rows.
template <int Rows> struct LayerView {
    Longint ox = 0, oy = 0;
    std::array<ViewTiles, Rows> rows;
};

bool HasTiles(const TEbene& E) { return E.Pattern && E.Pattern->Grafik; }

// The columns of a view whose tiles lie wholly under drawn tiles of a row of
// an upper view whose tiles start d pixels further left: under one of its
// tiles when d is 0, else under two neighbours.
uint32_t ColumnsUnder(uint32_t drawn, Longint d, uint32_t all) {
    if (d == 0) return drawn;
    return (d < 0 ? drawn << 1 & drawn : drawn & drawn >> 1) & all;
}

template <int Columns, int Rows> class Composer {
    static_assert(Columns <= MaxGridColumns && Rows <= MaxGridRows);
    static constexpr uint32_t all_ = (uint32_t{1} << Columns) - 1;
    using View = LayerView<Rows>;
    using HiddenRows = std::array<uint32_t, Rows>;

public:
    explicit Composer(const LayerGrid& Grid) : grid_(Grid) {}

    void Run() {
        for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
            if (Draws(*E)) DrawLayer(*E);
            if ((E->Flags & CSprites) && grid_.Entities) grid_.Entities();
        }
    }

private:
    const LayerGrid grid_;
    // The view read last: the next opaque layer is read for every layer under
    // it and again when it is drawn itself.
    const TEbene* last_layer_ = nullptr;
    View last_view_;

    const TileStyle& Style(const TEbene& E) const { return (*grid_.Styles)[E.Flags % StyleCount]; }
    bool Draws(const TEbene& E) const { return Style(E).drawn && HasTiles(E); }
    bool DrawsOpaque(const TEbene& E) const { return Draws(E) && Style(E).opaque; }

    // The view's columns c0 .. of map row r for layer E.
    ViewTiles ViewRow(const TEbene& E, Longint c0, Longint r, Empties empties) const {
        ViewTiles tiles;
        uint32_t inside = 0;
#if defined(__SSE2__)
        if (const Byte* cells = WholeViewRow(E, c0, r, Columns)) {
            ReadCells(cells, all_, tiles);
            inside = all_;
        } else
#endif
            ReadCells(E, c0, r, Columns, tiles, inside);
        switch (empties) {
            case Empties::None: break;
            case Empties::InMap: tiles.drawn |= inside; break;
            case Empties::Everywhere: tiles.drawn = all_; break;
        }
        return tiles;
    }

    View ReadView(const TEbene& E) const {
        const Longint sx = grid_.Unit * (grid_.ScrollX / std::max<Integer>(E.GranX, 1));
        const Longint sy = grid_.Unit * (grid_.ScrollY / std::max<Integer>(E.GranY, 1));
        const Empties empties = Style(E).empties;
        View view;
        view.ox = sx % 16;
        view.oy = sy % 16;
        // All rows first, so that their map reads overlap rather than each
        // waiting behind the tiles drawn before it.
        for (int J = 0; J < Rows; ++J) view.rows[J] = ViewRow(E, sx / 16, sy / 16 + J, empties);
        return view;
    }

    const View& ViewOf(const TEbene& E) {
        if (last_layer_ != &E) {
            last_view_ = ReadView(E);
            last_layer_ = &E;
        }
        return last_view_;
    }

    // The columns of every row of `lower` that the drawn tiles of `upper`, an
    // opaque layer drawn later, paint over.
    void AddHidden(const View& lower, const View& upper, HiddenRows& hidden) const {
        const Longint dx = upper.ox - lower.ox, dy = upper.oy - lower.oy;
        const auto under = [&](int J) { return J >= 0 && J < Rows ? ColumnsUnder(upper.rows[J].drawn, dx, all_) : 0; };
        const int above = dy < 0 ? -1 : 0;
        for (int J = 0; J < Rows; ++J) hidden[J] |= under(J + above) & (dy == 0 ? all_ : under(J + above + 1));
    }

    // The tiles of E that the opaque layers drawn after it paint over (the
    // entities drawn between them leave the maps as they are).
    HiddenRows HiddenTiles(const TEbene& E, const View& view) {
        HiddenRows hidden{};
        for (PEbene F = E.Next; F != Ebenen_List_Ende; F = F->Next)
            if (DrawsOpaque(*F)) AddHidden(view, ViewOf(*F), hidden);
        return hidden;
    }

    void DrawLayer(const TEbene& E) {
        const View view = ViewOf(E);
        const HiddenRows hidden = HiddenTiles(E, view);
        const auto draw_row = Style(E).opaque ? VSchreibeBS16Reihe : VSchreibeSp16Reihe;
        for (int J = 0; J < Rows; ++J)
            draw_row(Word(grid_.Left - view.ox), Word(grid_.Top + 16 * J - view.oy), E.Pattern->Grafik,
                     view.rows[J].number.data(), view.rows[J].drawn & ~hidden[J]);
    }
};

}  // namespace

template <int Columns, int Rows> void Draw_Layers(const LayerGrid& Grid) { Composer<Columns, Rows>(Grid).Run(); }

template void Draw_Layers<19, 11>(const LayerGrid& Grid);
template void Draw_Layers<20, 12>(const LayerGrid& Grid);
