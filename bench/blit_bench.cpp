// The blitters against their anchors, in one run: sprites against SDL's RLE
// colour-key blit between 8-bit surfaces, tiles and rectangle copies against
// memcpy of the same bytes.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "gfx/ags.h"

namespace {

// Times the blitters by drawing the same picture into memory again and again, without a window.
// Sprites go through a pair of runners, one for VSchreibeSp and one for SDL, which take the pixels
// as a parameter, so both sides draw identical data. The tile and copy benchmarks prepare their
// buffers themselves before the timed loop. VSchreibeSp and VSchreibeBS16 get no destination
// argument, so their benchmarks first point the shared V_Base_Screen at a buffer of their own.
constexpr int W = 320;
constexpr int H = 200;
constexpr int kSpriteW = 32;
constexpr int kSpriteH = 48;
// The sprite covers x 101 to 132 and y 77 to 124, wholly inside the screen, so neither blitter has
// anything to clip.
constexpr int kSpriteX = 101;
constexpr int kSpriteY = 77;

// A figure: head, body and two legs on a transparent border (about 44 %
// transparent).
std::vector<Byte> ShapedSprite() {
    std::vector<Byte> s(kSpriteW * kSpriteH, 0);
    auto span = [&](int y, int from, int to) {
        // The largest x + y drawn is 70, so colours run from 16 to 86 and a body pixel is never
        // the transparent 0.
        for (int x = from; x < to; ++x) s[size_t(y * kSpriteW + x)] = Byte(16 + (x + y) % 200);
    };
    for (int y = 0; y < kSpriteH; ++y) {
        if (y < 12) {
            span(y, 10, 22);
        } else if (y < 40) {
            span(y, 5, 27);
        } else {
            span(y, 8, 14);
            span(y, 18, 24);
        }
    }
    return s;
}

// Transparent pixels scattered at random, 40 %.
std::vector<Byte> ScatteredSprite() {
    // The fixed seed gives both sprite benchmarks the same scatter.
    std::mt19937 rng(1);
    std::vector<Byte> s(kSpriteW * kSpriteH);
    // Opaque pixels get 1 to 255, so only the 40 % draw yields 0.
    for (Byte& p : s) p = rng() % 10 < 4 ? 0 : Byte(1 + rng() % 255);
    return s;
}

void RunVSchreibeSp(benchmark::State& state, const std::vector<Byte>& sprite) {
    std::vector<Byte> screen(W * H, 3);
    // The buffer must outlive the loop, since the global holds just its address.
    V_Base_Screen = screen.data();
    for (auto _ : state) {
        VSchreibeSp(kSpriteX, kSpriteY, sprite.data(), kSpriteW, kSpriteH);
        // Makes the compiler treat the written pixels as read, so it can't drop the blit.
        benchmark::ClobberMemory();
    }
    // Counts the full 32 x 48 rectangle, 1536 bytes a blit, transparent pixels included, as the
    // SDL side does.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSpriteW * kSpriteH);
}

void RunSdlRle(benchmark::State& state, const std::vector<Byte>& sprite) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kSpriteW, kSpriteH, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, W, H, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Palette* palette = SDL_AllocPalette(256);
    // One palette on both surfaces lets SDL copy indices without translating colours.
    SDL_SetSurfacePalette(src, palette);
    SDL_SetSurfacePalette(dst, palette);
    // Row by row, because SDL may pad a surface's pitch beyond its width.
    for (int y = 0; y < kSpriteH; ++y)
        std::memcpy(static_cast<Byte*>(src->pixels) + y * src->pitch, &sprite[size_t(y * kSpriteW)], kSpriteW);
    SDL_SetColorKey(src, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(src, 1);
    SDL_Rect at{kSpriteX, kSpriteY, kSpriteW, kSpriteH};
    SDL_BlitSurface(src, nullptr, dst, &at);  // encodes the RLE runs
    for (auto _ : state) {
        // SDL_BlitSurface writes the clipped rectangle back into at, so it is set afresh for each
        // blit.
        at = {kSpriteX, kSpriteY, kSpriteW, kSpriteH};
        SDL_BlitSurface(src, nullptr, dst, &at);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSpriteW * kSpriteH);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    // The surfaces held references of their own; this gives up the one from SDL_AllocPalette.
    SDL_FreePalette(palette);
}

void BM_Sprite_Shaped_VSchreibeSp(benchmark::State& state) { RunVSchreibeSp(state, ShapedSprite()); }
void BM_Sprite_Shaped_SdlRle(benchmark::State& state) { RunSdlRle(state, ShapedSprite()); }
void BM_Sprite_Scattered_VSchreibeSp(benchmark::State& state) { RunVSchreibeSp(state, ScatteredSprite()); }
void BM_Sprite_Scattered_SdlRle(benchmark::State& state) { RunSdlRle(state, ScatteredSprite()); }

// 20 x 12 tiles from a tile set block: the upper 320 x 192 pixels.
constexpr int kTileRows = 12;
// 320 * 16 * 12 = 61440 bytes, which is also 240 tiles of 256 bytes.
constexpr int kTileBytes = W * 16 * kTileRows;

void BM_Tiles_VSchreibeBS16(benchmark::State& state) {
    std::vector<Byte> tiles(kTileBytes);
    for (size_t i = 0; i < tiles.size(); ++i) tiles[i] = Byte(i * 7);
    std::vector<Byte> screen(W * H);
    V_Base_Screen = screen.data();
    for (auto _ : state) {
        // Tile 25, for example, lands at x = 80, y = 16 and is read from byte 6400.
        for (int n = 0; n < 20 * kTileRows; ++n)
            VSchreibeBS16(Word(n % 20 * 16), Word(n / 20 * 16), &tiles[size_t(n) * 256]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTileBytes);
}

// The same tile rows copied one by one with memcpy.
void BM_Tiles_MemcpyTileRows(benchmark::State& state) {
    std::vector<Byte> tiles(kTileBytes);
    for (size_t i = 0; i < tiles.size(); ++i) tiles[i] = Byte(i * 7);
    std::vector<Byte> screen(W * H);
    for (auto _ : state) {
        // Row 3 of tile 25 goes from byte 6448 to screen byte 19 * 320 + 80 = 6160.
        for (int n = 0; n < 20 * kTileRows; ++n)
            for (int r = 0; r < 16; ++r)
                std::memcpy(&screen[size_t((n / 20 * 16 + r) * W + n % 20 * 16)], &tiles[size_t(n * 256 + r * 16)], 16);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTileBytes);
}

// The same number of bytes as whole screen rows.
void BM_Tiles_MemcpyRows(benchmark::State& state) {
    std::vector<Byte> source(kTileBytes);
    for (size_t i = 0; i < source.size(); ++i) source[i] = Byte(i * 7);
    std::vector<Byte> screen(W * H);
    size_t row = W;
    benchmark::DoNotOptimize(row);  // the library's memcpy, not an inlined copy
    for (auto _ : state) {
        for (int y = 0; y < 16 * kTileRows; ++y) std::memcpy(&screen[size_t(y) * row], &source[size_t(y) * row], row);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTileBytes);
}

void BM_ScreenCopy_AGS(benchmark::State& state) {
    std::vector<Byte> from(W * H, 4), to(W * H);
    for (auto _ : state) {
        AGS_Screen_Copy(16, 16, 16, 8, 288, 160, from.data(), to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 288 * 160);
}

// The window moves up 8 rows: from (16, 16) to (16, 8), 288 x 160 pixels, so source rows 16 to 175
// become rows 8 to 167.
void BM_ScreenCopy_MemcpyRows(benchmark::State& state) {
    std::vector<Byte> from(W * H, 4), to(W * H);
    size_t width = 288;
    benchmark::DoNotOptimize(width);  // the library's memcpy, not an inlined copy
    for (auto _ : state) {
        for (int y = 0; y < 160; ++y)
            std::memcpy(&to[size_t((8 + y) * W + 16)], &from[size_t((16 + y) * W + 16)], width);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 288 * 160);
}

BENCHMARK(BM_Sprite_Shaped_VSchreibeSp);
BENCHMARK(BM_Sprite_Shaped_SdlRle);
BENCHMARK(BM_Sprite_Scattered_VSchreibeSp);
BENCHMARK(BM_Sprite_Scattered_SdlRle);
BENCHMARK(BM_Tiles_VSchreibeBS16);
BENCHMARK(BM_Tiles_MemcpyTileRows);
BENCHMARK(BM_Tiles_MemcpyRows);
BENCHMARK(BM_ScreenCopy_AGS);
BENCHMARK(BM_ScreenCopy_MemcpyRows);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
