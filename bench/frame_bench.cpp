// One frame of the demo level — every layer composed and the entity step run
// — against memcpy of the bytes that frame moves: the tiles of every drawn
// layer and the view window.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/tak_play.h"
#include "gfx/afs.h"
#include "gfx/ags.h"
#include "level/level_file.h"
#include "memory/vmm.h"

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
        VMM_Init();
        VMM_Dir = std::string(LUMA_DATA_DIR) + "/";
        Ags_Init();
        AFS_Init();
        Tak_Play_Init();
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

// Bytes the frame copies: a tile for every cell a layer draws, then the window.
int64_t FrameBytes() {
    int64_t tiles = 0;
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
        if (!(E->Flags & CDraw)) continue;
        const Longint sx = XScreen / std::max<Integer>(E->GranX, 1);
        const Longint sy = YScreen / std::max<Integer>(E->GranY, 1);
        for (int I = 0; I < 19; ++I)
            for (int J = 0; J < 11; ++J)
                if ((E->Flags & CBack) || CellTile(*E, sx / 16 + I, sy / 16 + J) != 0) ++tiles;
    }
    return tiles * 256 + 288 * 160;
}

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

}  // namespace

BENCHMARK_MAIN();
