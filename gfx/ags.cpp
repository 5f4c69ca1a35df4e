#include "gfx/ags.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "memory/vmm.h"
#include "platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define AGS_AVX2_DISPATCH 1
#endif

Byte* V_Base_Screen = nullptr;
Byte* PSchirm = nullptr;
Word PSchmier = 0;
Byte Ags_OldMode = 0;
bool Ags_Vga = false;

namespace {

constexpr int64_t kWidth = platform::kScreenWidth;
constexpr int64_t kHeight = platform::kScreenHeight;
constexpr Byte kDisplayVgaColour = 8;
constexpr Byte kDisplayVgaMono = 7;
constexpr size_t kTileSide = 16;

bool WideMoves = true;  // see AGS_Wide_Moves

// The part [lo, hi) of a run of n pixels starting at coordinate p that lies
// inside [0, limit).
struct Span {
    int64_t lo;
    int64_t hi;
    bool empty() const { return hi <= lo; }
    int64_t length() const { return hi - lo; }
};

Span ClipSpan(int64_t p, int64_t n, int64_t limit) {
    return {std::max<int64_t>(0, -p), std::min<int64_t>(n, limit - p)};
}

Span Intersect(Span a, Span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// The visible part of a w x h rectangle at (x, y) of a 320 x 200 buffer (for
// unsigned coordinates it starts at (x, y) itself).
struct Clip {
    Span x;
    Span y;
    bool empty() const { return x.empty() || y.empty(); }
};

Clip ClipRect(int64_t x, int64_t y, int64_t w, int64_t h) { return {ClipSpan(x, w, kWidth), ClipSpan(y, h, kHeight)}; }

template <typename B> B* ScreenAt(B* buffer, int64_t x, int64_t y) { return buffer + y * kWidth + x; }

bool VgaInstalled() {
    const Byte code = platform::display_combination();
    if (code != kDisplayVgaColour && code != kDisplayVgaMono) return false;
    V_Base_Screen = platform::screen();
    return true;
}

void SpriteRowScalar(Byte* dst, const Byte* src, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (src[i] != 0) dst[i] = src[i];
}

#if defined(__SSE2__)
// Sprite pixels s over screen pixels old: s where s is not 0, without
// branching on the pixels.
inline __m128i Over(__m128i s, __m128i old) {
    return _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(s, _mm_setzero_si128()), old), s);
}

inline __m128i Load16(const Byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(Byte* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load8(const Byte* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(Byte* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// A row in chunks of 16 (8) pixels. The last chunk may overlap the one
// before: it is laid over the screen as it was before the row, which gives
// the same pixels and does not wait for the store before it.
[[gnu::always_inline]] inline void SpriteRow(Byte* dst, const Byte* src, size_t n) {
    if (n >= 16) {
        const __m128i last_old = Load16(dst + n - 16);
        size_t i = 0;
        for (; i + 16 <= n; i += 16) Store16(dst + i, Over(Load16(src + i), Load16(dst + i)));
        if (i < n) Store16(dst + n - 16, Over(Load16(src + n - 16), last_old));
    } else if (n >= 8) {
        const __m128i last_old = Load8(dst + n - 8);
        Store8(dst, Over(Load8(src), Load8(dst)));
        Store8(dst + n - 8, Over(Load8(src + n - 8), last_old));
    } else {
        SpriteRowScalar(dst, src, n);
    }
}
#else
void SpriteRow(Byte* dst, const Byte* src, size_t n) { SpriteRowScalar(dst, src, n); }
#endif

// K bytes moved with one vector load and store, at any alignment.
template <size_t K> [[gnu::always_inline]] inline void CopyChunk(Byte* dst, const Byte* src) {
    typedef Byte Chunk __attribute__((vector_size(K), aligned(1), may_alias));
    *reinterpret_cast<Chunk*>(dst) = *reinterpret_cast<const Chunk*>(src);
}

// One row in chunks of K bytes, the stores aligned after the first; the last
// chunk may overlap the one before, as source and destination lie apart.
template <size_t K> [[gnu::always_inline]] inline void CopyRowInChunks(Byte* dst, const Byte* src, size_t n) {
    if (n < K) {
        std::memcpy(dst, src, n);
        return;
    }
    CopyChunk<K>(dst, src);
    for (size_t i = K - reinterpret_cast<uintptr_t>(dst) % K; i + K <= n; i += K) CopyChunk<K>(dst + i, src + i);
    CopyChunk<K>(dst + n - K, src + n - K);
}

// Rows of `bytes` bytes between a buffer with `src_stride` and one with
// `dst_stride`.
template <size_t K>
[[gnu::always_inline]] inline void CopyRowsInChunks(Byte* dst, size_t dst_stride, const Byte* src, size_t src_stride,
                                                    size_t bytes, size_t rows) {
    for (size_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) CopyRowInChunks<K>(dst, src, bytes);
}

void CopyRowsPlain(Byte* dst, size_t dst_stride, const Byte* src, size_t src_stride, size_t bytes, size_t rows) {
    CopyRowsInChunks<16>(dst, dst_stride, src, src_stride, bytes, rows);
}

// Tile n of a tile set block.
const Byte* SetTile(const Byte* set, Byte n) { return set + size_t(n) * kTileSide * kTileSide; }

// 16 lines of `count` tiles of a set side by side: line r of tile numbers[i]
// goes to dst + 320 r + 16 i.
void TileRunPlain(Byte* dst, const Byte* set, const Byte* numbers, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Byte* tile = SetTile(set, numbers[i]);
        Byte* d = dst + kTileSide * i;
#pragma GCC unroll 16
        for (size_t r = 0; r < kTileSide; ++r, d += kWidth) std::memcpy(d, tile + kTileSide * r, kTileSide);
    }
}

// A 16 x 16 sprite wholly on the screen.
void SpriteTile(Byte* dst, const Byte* tile) {
#pragma GCC unroll 16
    for (size_t r = 0; r < kTileSide; ++r, dst += kWidth, tile += kTileSide) SpriteRow(dst, tile, kTileSide);
}

// `count` tiles of a set side by side as sprites, colour 0 transparent.
void SpriteRunPlain(Byte* dst, const Byte* set, const Byte* numbers, size_t count) {
    for (size_t i = 0; i < count; ++i) SpriteTile(dst + kTileSide * i, SetTile(set, numbers[i]));
}

#if defined(AGS_AVX2_DISPATCH)
__attribute__((target("avx2"))) void CopyRowsAvx2(Byte* dst, size_t dst_stride, const Byte* src, size_t src_stride,
                                                  size_t bytes, size_t rows) {
    CopyRowsInChunks<32>(dst, dst_stride, src, src_stride, bytes, rows);
}

__attribute__((target("avx2"))) inline __m128i TileLine(const Byte* tile, size_t r) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + kTileSide * r));
}

// Line r of the two neighbouring tiles numbers[0..1] in one 32-byte vector.
__attribute__((target("avx2"))) inline __m256i TwoTileLine(const Byte* set, const Byte* numbers, size_t r) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(TileLine(SetTile(set, numbers[0]), r)),
                                   TileLine(SetTile(set, numbers[1]), r), 1);
}

// Two neighbouring tiles at a time, a line of both with one 32-byte store.
__attribute__((target("avx2"))) void TileRunAvx2(Byte* dst, const Byte* set, const Byte* numbers, size_t count) {
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        Byte* d = dst + kTileSide * i;
#pragma GCC unroll 16
        for (size_t r = 0; r < kTileSide; ++r, d += kWidth)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), TwoTileLine(set, numbers + i, r));
    }
    if (i < count) TileRunPlain(dst + kTileSide * i, set, numbers + i, 1);
}

// Two neighbouring sprite tiles at a time: a line of both laid over the
// screen with one 32-byte load and store.
__attribute__((target("avx2"))) void SpriteRunAvx2(Byte* dst, const Byte* set, const Byte* numbers, size_t count) {
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        Byte* d = dst + kTileSide * i;
#pragma GCC unroll 16
        for (size_t r = 0; r < kTileSide; ++r, d += kWidth) {
            const __m256i line = TwoTileLine(set, numbers + i, r);
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                _mm256_blendv_epi8(line, old, _mm256_cmpeq_epi8(line, zero)));
        }
    }
    if (i < count) SpriteTile(dst + kTileSide * i, SetTile(set, numbers[i]));
}

__attribute__((target("avx512f"))) void CopyRowsAvx512(Byte* dst, size_t dst_stride, const Byte* src, size_t src_stride,
                                                       size_t bytes, size_t rows) {
    CopyRowsInChunks<64>(dst, dst_stride, src, src_stride, bytes, rows);
}

// Line r of the four neighbouring tiles numbers[0..3] in one 64-byte vector.
__attribute__((target("avx512f"))) inline __m512i FourTileLine(const Byte* set, const Byte* numbers, size_t r) {
    __m512i v = _mm512_castsi128_si512(TileLine(SetTile(set, numbers[0]), r));
    v = _mm512_inserti32x4(v, TileLine(SetTile(set, numbers[1]), r), 1);
    v = _mm512_inserti32x4(v, TileLine(SetTile(set, numbers[2]), r), 2);
    return _mm512_inserti32x4(v, TileLine(SetTile(set, numbers[3]), r), 3);
}

// Four neighbouring tiles at a time, a line of all four with one 64-byte store.
__attribute__((target("avx512f"))) void TileRunAvx512(Byte* dst, const Byte* set, const Byte* numbers, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Byte* d = dst + kTileSide * i;
#pragma GCC unroll 16
        for (size_t r = 0; r < kTileSide; ++r, d += kWidth) _mm512_storeu_si512(d, FourTileLine(set, numbers + i, r));
    }
    if (i < count) TileRunAvx2(dst + kTileSide * i, set, numbers + i, count - i);
}

// Four neighbouring sprite tiles at a time: a line of all four stored where
// its pixels are not 0, with one masked 64-byte store.
__attribute__((target("avx512f,avx512bw"))) void SpriteRunAvx512(Byte* dst, const Byte* set, const Byte* numbers,
                                                                 size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Byte* d = dst + kTileSide * i;
#pragma GCC unroll 16
        for (size_t r = 0; r < kTileSide; ++r, d += kWidth) {
            const __m512i v = FourTileLine(set, numbers + i, r);
            _mm512_mask_storeu_epi8(d, _mm512_test_epi8_mask(v, v), v);
        }
    }
    if (i < count) SpriteRunAvx2(dst + kTileSide * i, set, numbers + i, count - i);
}
#endif

// The copy loops: with 16-byte moves, as any x86-64 has, or the widest the
// processor found at start has.
struct Blitters {
    void (*copy_rows)(Byte*, size_t, const Byte*, size_t, size_t, size_t);
    void (*tile_run)(Byte*, const Byte*, const Byte*, size_t);
    void (*sprite_run)(Byte*, const Byte*, const Byte*, size_t);
};

constexpr Blitters kPlainBlitters{CopyRowsPlain, TileRunPlain, SpriteRunPlain};

const Blitters& WidestForThisCpu() {
#if defined(AGS_AVX2_DISPATCH)
    static const Blitters blitters = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512bw")) return Blitters{CopyRowsAvx512, TileRunAvx512, SpriteRunAvx512};
        if (__builtin_cpu_supports("avx512f")) return Blitters{CopyRowsAvx512, TileRunAvx512, SpriteRunAvx2};
        return __builtin_cpu_supports("avx2") ? Blitters{CopyRowsAvx2, TileRunAvx2, SpriteRunAvx2} : kPlainBlitters;
    }();
    return blitters;
#else
    return kPlainBlitters;
#endif
}

const Blitters& Moves() { return WideMoves ? WidestForThisCpu() : kPlainBlitters; }

void CopyRows(Byte* dst, size_t dst_stride, const Byte* src, size_t src_stride, size_t bytes, size_t rows) {
    Moves().copy_rows(dst, dst_stride, src, src_stride, bytes, rows);
}

// The tiles of a row up to its last drawn one lie wholly on the screen.
bool TileRowOnScreen(int64_t x, int64_t y, uint32_t drawn) {
    const int64_t count = 32 - std::countl_zero(drawn);
    return x + int64_t(kTileSide) * count <= kWidth && y + int64_t(kTileSide) <= kHeight;
}

// Calls fn(first, n) for every run of n set bits from bit `first`, in order:
// a row mixing drawn and empty cells costs no branch per cell.
template <class Fn> void ForEachRun(uint32_t bits, Fn fn) {
    while (bits) {
        const int first = std::countr_zero(bits);
        const int length = std::countr_one(bits >> first);
        fn(size_t(first), size_t(length));
        bits = first + length < 32 ? bits & (~uint32_t{0} << (first + length)) : 0;
    }
}

// Calls fn(i) for every set bit i, in order.
template <class Fn> void ForEachBit(uint32_t bits, Fn fn) {
    for (; bits; bits &= bits - 1) fn(size_t(std::countr_zero(bits)));
}

// Whole 16-bit words only: an odd count leaves its last byte uncopied.
int64_t WordBytes(int64_t count) { return count & ~int64_t{1}; }

// The cel's pixel block holds all dX x dY pixels.
bool CelBlockComplete(TCel Cel) { return int64_t{VMM_Size(Cel->Image)} >= int64_t{Cel->dX} * Cel->dY; }

// The block's address, fetched once for its segment and once for its offset.
Byte* CelPixels(TCel Cel) {
    VMM_Pointer(Cel->Image);
    return VMM_Pointer(Cel->Image);
}

}  // namespace

bool AGS_Vga_On() {
    if (!VgaInstalled()) return false;
    if (!Ags_Vga) Ags_OldMode = platform::video_mode();
    platform::set_video_mode(platform::kModeGraphics);
    AGS_Write_Dac(TColor{});
    Ags_Vga = true;
    return true;
}

bool AGS_Vga_Off() {
    if (!Ags_Vga) return false;
    platform::set_video_mode(Ags_OldMode);
    Ags_Vga = false;
    return true;
}

void AGS_Write_Dac(const TColor& Dac) {
    Byte rgb[768];
    for (size_t c = 0; c < Dac.size(); ++c)
        for (size_t k = 0; k < 3; ++k) rgb[c * 3 + k] = Dac[c][k];
    platform::set_palette(0, 256, rgb);
}

void AGS_Read_Dac(TColor& Dac) {
    Byte rgb[768];
    platform::get_palette(0, 256, rgb);
    for (size_t c = 0; c < Dac.size(); ++c)
        for (size_t k = 0; k < 3; ++k) Dac[c][k] = rgb[c * 3 + k];
}

void VSchreibeSp(Word X, Word Y, const Byte* Source, Word DelX, Word DelY) {
    const Clip c = ClipRect(X, Y, DelX, DelY);
    if (c.empty()) return;
    Byte* dst = ScreenAt(V_Base_Screen, X, Y);
    const size_t n = size_t(c.x.length());
    for (int64_t r = 0; r < c.y.length(); ++r, dst += kWidth, Source += DelX) SpriteRow(dst, Source, n);
}

void VSchreibeBS16(Word XS, Word YS, const Byte* Tile) {
    if (XS + kTileSide <= kWidth && YS + kTileSide <= kHeight) {
        Byte* dst = ScreenAt(V_Base_Screen, XS, YS);
#pragma GCC unroll 16
        for (size_t r = 0; r < kTileSide; ++r) std::memcpy(dst + r * kWidth, Tile + r * kTileSide, kTileSide);
        return;
    }
    const Clip c = ClipRect(XS, YS, kTileSide, kTileSide);
    if (c.empty()) return;
    CopyRows(ScreenAt(V_Base_Screen, XS, YS), kWidth, Tile, kTileSide, size_t(c.x.length()), size_t(c.y.length()));
}

void VSchreibeBS16Reihe(Word XS, Word YS, const Byte* Set, const Byte* Numbers, uint32_t Drawn) {
    if (!TileRowOnScreen(XS, YS, Drawn)) {
        ForEachBit(Drawn, [&](size_t i) { VSchreibeBS16(Word(XS + kTileSide * i), YS, SetTile(Set, Numbers[i])); });
        return;
    }
    Byte* dst = ScreenAt(V_Base_Screen, XS, YS);
    const auto run = Moves().tile_run;
    ForEachRun(Drawn, [&](size_t first, size_t n) { run(dst + kTileSide * first, Set, Numbers + first, n); });
}

void VSchreibeSp16Reihe(Word XS, Word YS, const Byte* Set, const Byte* Numbers, uint32_t Drawn) {
    if (!TileRowOnScreen(XS, YS, Drawn)) {
        ForEachBit(Drawn, [&](size_t i) {
            VSchreibeSp(Word(XS + kTileSide * i), YS, SetTile(Set, Numbers[i]), kTileSide, kTileSide);
        });
        return;
    }
    Byte* dst = ScreenAt(V_Base_Screen, XS, YS);
    const auto run = Moves().sprite_run;
    ForEachRun(Drawn, [&](size_t first, size_t n) { run(dst + kTileSide * first, Set, Numbers + first, n); });
}

void AGS_Write_Cel(Longint X, Longint Y, TCel Cel) {
    const int64_t x = X, y = Y;
    if (x < 0 || x + Cel->dX > kWidth || y < 0 || y + Cel->dY > kHeight) return;
    if (!CelBlockComplete(Cel)) return;
    if (const Byte* pixels = CelPixels(Cel)) VSchreibeSp(Word(X), Word(Y), pixels, Cel->dX, Cel->dY);
}

void AGS_Write_Cel_Clipped(Longint X, Longint Y, TCel Cel) {
    const Clip c = ClipRect(X, Y, Cel->dX, Cel->dY);
    if (c.empty() || !CelBlockComplete(Cel)) return;
    const Byte* pixels = CelPixels(Cel);
    if (!pixels) return;
    const Byte* src = pixels + c.y.lo * Cel->dX + c.x.lo;
    Byte* dst = ScreenAt(V_Base_Screen, X + c.x.lo, Y + c.y.lo);
    const size_t n = size_t(c.x.length());
    for (int64_t r = 0; r < c.y.length(); ++r, dst += kWidth, src += Cel->dX) SpriteRow(dst, src, n);
}

void AGS_Screen_Copy(Longint vX, Longint vY, Longint nX, Longint nY, Longint dX, Longint dY, const Byte* Quelle,
                     Byte* Ziel) {
    const Clip from = ClipRect(vX, vY, WordBytes(dX), dY);
    const Clip to = ClipRect(nX, nY, WordBytes(dX), dY);
    const Span cx = Intersect(from.x, to.x), cy = Intersect(from.y, to.y);
    if (cx.empty() || cy.empty()) return;
    CopyRows(ScreenAt(Ziel, nX + cx.lo, nY + cy.lo), kWidth, ScreenAt(Quelle, vX + cx.lo, vY + cy.lo), kWidth,
             size_t(cx.length()), size_t(cy.length()));
}

void VLeseSp(Word X, Word Y, Byte* Ziel, Word DelX, Word DelY) {
    const Clip c = ClipRect(X, Y, WordBytes(DelX), DelY);
    if (c.empty()) return;
    CopyRows(Ziel, DelX, ScreenAt(V_Base_Screen, X, Y), kWidth, size_t(c.x.length()), size_t(c.y.length()));
}

void AGS_Read_Cel(Word X, Word Y, TCel Cel) {
    if (!CelBlockComplete(Cel)) return;
    if (Byte* pixels = CelPixels(Cel)) VLeseSp(X, Y, pixels, Cel->dX, Cel->dY);
}

bool AGS_New_Cel(TCel& Cel, Word dX, Word dY) {
    Cel = NewCelHeader();
    const Word size = Word(uint32_t(dX) * dY);
    Cel->Magic = Cel_Magic;
    Cel->dX = dX;
    Cel->dY = dY;
    Cel->pX = 0;
    Cel->pY = 0;
    Cel->aBits = 8;
    Cel->cType = 0;
    Cel->SizeHi = size / 256;
    Cel->SizeLo = size % 256;
    if (VMM_GetMem(Cel->Image, size)) return true;
    DisposeCelHeader(Cel);
    return false;
}

void AGS_Wide_Moves(bool On) { WideMoves = On; }

void Ags_Init() {
    platform::console_startup_line("AGS Version 1.2");
    WideMoves = true;
    V_Base_Screen = platform::screen();
    PSchirm = platform::screen();
    Ags_Vga = false;
}
