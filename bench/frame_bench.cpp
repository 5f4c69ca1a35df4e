// One frame of the demo level — every layer composed and the entity step run
// — against memcpy of the bytes that frame moves: the tiles of every drawn
// layer and the view window, in one block and row by row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/tak_play.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "ui/tak_start.h"

namespace {

// The hero where the demo level shows most: the meadow with its tree, coins and steps.
constexpr Integer HeroX = 200;
constexpr Integer HeroY = 320;

struct DemoLevel {
    bool ready = false;

    DemoLevel() {
        platform::Options options;
        options.headless = true;
        platform::init(options);
        Start_Modules(Modul::AFS);
        VMM_Dir = std::string(LUMA_DATA_DIR) + "/";
        Stage_Init();
        VMM_GetMem(PSchmier, 64000);
        ready = Load("demo.lvl").ok && Held;
        if (!ready) return;
        LoadGFX();
        Held->pX = HeroX;
        Held->pY = HeroY;
        Place_Camera();
    }
};

DemoLevel& Demo() {
    static DemoLevel demo;
    return demo;
}

constexpr int TilesAcross = 19;
constexpr int TilesDown = 11;
constexpr int TileSide = 16;
constexpr int TileCount = 240;
constexpr int ScreenWidth = 320;
constexpr int ViewWidth = 288;
constexpr int ViewHeight = 160;

// One tile the frame draws: its pixels and its place in the scratch screen.
struct TileCopy {
    const Byte* tile;
    size_t offset;
};

// Every tile the frame draws, layer by layer: every cell of a background
// layer (empty ones as tile 0), the non-empty cells of the others.
std::vector<TileCopy> FrameTiles() {
    std::vector<TileCopy> tiles;
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
        if (!(E->Flags & CDraw) || !E->Pattern || !E->Pattern->Grafik) continue;
        const Longint sx = XScreen / std::max<Integer>(E->GranX, 1);
        const Longint sy = YScreen / std::max<Integer>(E->GranY, 1);
        for (int J = 0; J < TilesDown; ++J)
            for (int I = 0; I < TilesAcross; ++I) {
                Byte t = CellTile(*E, sx / 16 + I, sy / 16 + J);
                if (t >= TileCount) t = 0;
                if (t == 0 && !(E->Flags & CBack)) continue;
                const size_t x = size_t(TileSide * I + TileSide - sx % 16);
                const size_t y = size_t(TileSide * J + TileSide - sy % 16);
                tiles.push_back({E->Pattern->Grafik + t * TileSide * TileSide, y * ScreenWidth + x});
            }
    }
    return tiles;
}

// Bytes the frame copies: its tiles, then the window.
int64_t FrameBytes() { return int64_t(FrameTiles().size()) * TileSide * TileSide + ViewWidth * ViewHeight; }

void BM_Draw(benchmark::State& state) {
    if (!Demo().ready) {
        state.SkipWithError("demo.lvl not found in the data set");
        return;
    }
    for (auto _ : state) {
        Draw();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FrameBytes());
}
BENCHMARK(BM_Draw);

void BM_MemcpyFrameBytes(benchmark::State& state) {
    if (!Demo().ready) {
        state.SkipWithError("demo.lvl not found in the data set");
        return;
    }
    const size_t bytes = size_t(FrameBytes());
    std::vector<Byte> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyFrameBytes);

// The same tiles copied opaque, a 16-byte row at a time, and the window a
// 288-byte row at a time: the copying alone, without choosing tiles,
// transparency or entities.
void BM_MemcpyFrameRows(benchmark::State& state) {
    if (!Demo().ready) {
        state.SkipWithError("demo.lvl not found in the data set");
        return;
    }
    const std::vector<TileCopy> tiles = FrameTiles();
    std::vector<Byte> scratch(ScreenWidth * 200), screen(ScreenWidth * 200);
    for (auto _ : state) {
        for (const TileCopy& c : tiles)
            for (int r = 0; r < TileSide; ++r)
                std::memcpy(&scratch[c.offset + size_t(r * ScreenWidth)], c.tile + r * TileSide, TileSide);
        for (int r = 0; r < ViewHeight; ++r)
            std::memcpy(&screen[size_t((8 + r) * ScreenWidth + 16)], &scratch[size_t((16 + r) * ScreenWidth + 16)],
                        ViewWidth);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FrameBytes());
}
BENCHMARK(BM_MemcpyFrameRows);

}  // namespace

BENCHMARK_MAIN();
