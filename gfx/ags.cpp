#include "gfx/ags.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "memory/vmm.h"
#include "platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

Clip ClipRect(int64_t x, int64_t y, int64_t w, int64_t h) {
    return {ClipSpan(x, w, kWidth), ClipSpan(y, h, kHeight)};
}

template <typename B>
B* ScreenAt(B* buffer, int64_t x, int64_t y) {
    return buffer + y * kWidth + x;
}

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
// dst := src where src is not 0. Applying it twice to the same bytes gives the
// same result, so the last chunk of a row may overlap the one before.
inline void SpriteChunk16(Byte* dst, const Byte* src) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i clear = _mm_cmpeq_epi8(s, _mm_setzero_si128());
    const int mask = _mm_movemask_epi8(clear);
    if (mask == 0xFFFF) return;
    __m128i* d = reinterpret_cast<__m128i*>(dst);
    if (mask == 0) {
        _mm_storeu_si128(d, s);
        return;
    }
    const __m128i old = _mm_loadu_si128(d);
    _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(clear, old), s));
}

inline void SpriteChunk8(Byte* dst, const Byte* src) {
    const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
    const __m128i clear = _mm_cmpeq_epi8(s, _mm_setzero_si128());
    if ((_mm_movemask_epi8(clear) & 0xFF) == 0xFF) return;
    __m128i* d = reinterpret_cast<__m128i*>(dst);
    const __m128i old = _mm_loadl_epi64(d);
    _mm_storel_epi64(d, _mm_or_si128(_mm_and_si128(clear, old), s));
}

void SpriteRow(Byte* dst, const Byte* src, size_t n) {
    if (n >= 16) {
        size_t i = 0;
        for (; i + 16 <= n; i += 16) SpriteChunk16(dst + i, src + i);
        if (i < n) SpriteChunk16(dst + n - 16, src + n - 16);
    } else if (n >= 8) {
        SpriteChunk8(dst, src);
        SpriteChunk8(dst + n - 8, src + n - 8);
    } else {
        SpriteRowScalar(dst, src, n);
    }
}
#else
void SpriteRow(Byte* dst, const Byte* src, size_t n) { SpriteRowScalar(dst, src, n); }
#endif

// Rows of `bytes` bytes between a buffer with `src_stride` and one with
// `dst_stride`.
void CopyRows(Byte* dst, size_t dst_stride, const Byte* src, size_t src_stride, size_t bytes,
              size_t rows) {
    for (size_t r = 0; r < rows; ++r) std::memcpy(dst + r * dst_stride, src + r * src_stride, bytes);
}

// Whole 16-bit words only: an odd count leaves its last byte uncopied.
int64_t WordBytes(int64_t count) { return count & ~int64_t{1}; }

// The cel's pixel block holds all dX x dY pixels.
bool CelBlockComplete(TCel Cel) {
    return int64_t{VMM_Size(Cel->Image)} >= int64_t{Cel->dX} * Cel->dY;
}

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
        for (size_t r = 0; r < kTileSide; ++r)
            std::memcpy(dst + r * kWidth, Tile + r * kTileSide, kTileSide);
        return;
    }
    const Clip c = ClipRect(XS, YS, kTileSide, kTileSide);
    if (c.empty()) return;
    CopyRows(ScreenAt(V_Base_Screen, XS, YS), kWidth, Tile, kTileSide, size_t(c.x.length()),
             size_t(c.y.length()));
}

void AGS_Write_Cel(Longint X, Longint Y, TCel Cel) {
    const int64_t x = X, y = Y;
    if (x < 0 || x + Cel->dX > kWidth || y < 0 || y + Cel->dY > kHeight) return;
    if (!CelBlockComplete(Cel)) return;
    if (const Byte* pixels = CelPixels(Cel)) VSchreibeSp(Word(X), Word(Y), pixels, Cel->dX, Cel->dY);
}

void AGS_Screen_Copy(Longint vX, Longint vY, Longint nX, Longint nY, Longint dX, Longint dY,
                     const Byte* Quelle, Byte* Ziel) {
    const Clip from = ClipRect(vX, vY, WordBytes(dX), dY);
    const Clip to = ClipRect(nX, nY, WordBytes(dX), dY);
    const Span cx = Intersect(from.x, to.x), cy = Intersect(from.y, to.y);
    if (cx.empty() || cy.empty()) return;
    CopyRows(ScreenAt(Ziel, nX + cx.lo, nY + cy.lo), kWidth,
             ScreenAt(Quelle, vX + cx.lo, vY + cy.lo), kWidth,
             size_t(cx.length()), size_t(cy.length()));
}

void VLeseSp(Word X, Word Y, Byte* Ziel, Word DelX, Word DelY) {
    const Clip c = ClipRect(X, Y, WordBytes(DelX), DelY);
    if (c.empty()) return;
    CopyRows(Ziel, DelX, ScreenAt(V_Base_Screen, X, Y), kWidth, size_t(c.x.length()),
             size_t(c.y.length()));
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

void Ags_Init() {
    platform::console_startup_line("AGS Version 1.2");
    V_Base_Screen = platform::screen();
    PSchirm = platform::screen();
    Ags_Vga = false;
}
