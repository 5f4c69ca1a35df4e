// The window's 8-bit to ARGB conversion of one screen against SDL's own
// INDEX8 -> ARGB8888 blit of the same screen; and the window's picture at
// 960 x 720 written in one pass against SDL's software renderer stretching
// the converted screen there.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/platform.h"
#include "platform/present.h"

namespace {

// Feeds the same formula-made screen and palette to four benchmarks, so runs stay comparable
// without any data file. Buffers and surfaces are set up before each timed loop, while the palette
// is handed over inside it, so a palette change is part of every measured frame. The first pair
// counts one byte per screen pixel and the second four bytes per window pixel, so throughput
// compares only within a pair.
struct Screen {
    std::vector<Byte> pixels = std::vector<Byte>(platform::kScreenBytes);
    std::vector<Byte> palette = std::vector<Byte>(768);
    Screen() {
        // The row term shifts each line's pattern: pixel 320 gets (2240 + 13) & 255 = 205, where
        // the first term alone would give 192.
        for (int i = 0; i < platform::kScreenBytes; ++i) pixels[i] = Byte((i * 7 + i / 320 * 13) & 0xFF);
        // The mask keeps components in 0..63, the six-bit range that the expansion to eight bits
        // in the SDL benchmark relies on.
        for (int i = 0; i < 768; ++i) palette[i] = Byte((i * 5) & 63);
    }
};

void BM_ScreenToArgb(benchmark::State& state) {
    const Screen screen;
    std::vector<uint32_t> out(platform::kScreenBytes);
    uint32_t lut[256];
    for (auto _ : state) {
        platform::build_argb_lut(screen.palette.data(), lut);
        platform::screen_to_argb(screen.pixels.data(), lut, out.data(), platform::kScreenWidth);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::kScreenBytes);
}
BENCHMARK(BM_ScreenToArgb);

void BM_SdlBlitIndex8ToArgb(benchmark::State& state) {
    Screen screen;
    // The surface borrows the vector's memory instead of copying it, so screen must outlive
    // source; the pitch equals the width at one byte per pixel.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(screen.pixels.data(), platform::kScreenWidth, platform::kScreenHeight, 8,
                                           platform::kScreenWidth, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, platform::kScreenWidth, platform::kScreenHeight, 32,
                                                         SDL_PIXELFORMAT_ARGB8888);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
        const auto expand = [&](int c) {
            // Repeating the top two bits at the bottom spans the full range: 63 becomes 252 | 3 =
            // 255, 32 becomes 128 | 2 = 130, and 0 stays 0.
            return Uint8(screen.palette[i * 3 + c] << 2 | screen.palette[i * 3 + c] >> 4);
        };
        colours[i] = {expand(0), expand(1), expand(2), 255};
    }
    for (auto _ : state) {
        // Setting the colours anew makes SDL rebuild its blit table each time, the counterpart of
        // build_argb_lut; the expansion to eight bits stays outside the timing.
        SDL_SetPaletteColors(source->format->palette, colours, 0, 256);
        SDL_BlitSurface(source, nullptr, target, nullptr);
        benchmark::DoNotOptimize(target->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * platform::kScreenBytes);
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
}
BENCHMARK(BM_SdlBlitIndex8ToArgb);

constexpr int kWindowWidth = 960, kWindowHeight = 720;

void BM_ScaledScreenToArgb(benchmark::State& state) {
    const Screen screen;
    std::vector<uint32_t> window(size_t(kWindowWidth) * kWindowHeight);
    uint32_t lut[256];
    for (auto _ : state) {
        platform::build_argb_lut(screen.palette.data(), lut);
        platform::screen_to_scaled_argb(screen.pixels.data(), lut, window.data(), kWindowWidth, kWindowWidth,
                                        kWindowHeight);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    // Counts the pixels written, not those read: 960 * 720 * 4 = 2764800 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWindowWidth * kWindowHeight * 4);
}
BENCHMARK(BM_ScaledScreenToArgb);

// Anchor: the screen converted into a 320 x 200 texture that SDL's software
// renderer stretches to the window's surface.
void BM_SdlRendererStretch(benchmark::State& state) {
    const Screen screen;
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(window);
    // SDL takes the scale quality when a texture is created, so the hint must come before
    // SDL_CreateTexture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             platform::kScreenWidth, platform::kScreenHeight);
    uint32_t lut[256];
    for (auto _ : state) {
        platform::build_argb_lut(screen.palette.data(), lut);
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(texture, nullptr, &pixels, &pitch);
        // SDL gives the pitch in bytes and the converter steps in 32-bit pixels: 1280 bytes are
        // 320 pixels.
        platform::screen_to_argb(screen.pixels.data(), lut, static_cast<uint32_t*>(pixels), pitch / 4);
        SDL_UnlockTexture(texture);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        // SDL may queue render commands; presenting flushes them, so the stretch really happens
        // within the iteration.
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(window->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWindowWidth * kWindowHeight * 4);
    // The texture goes before its renderer, which would otherwise free it first, and the surface
    // last, because the renderer draws into it.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
}
BENCHMARK(BM_SdlRendererStretch);

}  // namespace

BENCHMARK_MAIN();
