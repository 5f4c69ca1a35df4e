// The editor on the largest level: the pattern-mode view against memcpy of
// the tile rows it draws, one 16-byte row at a time; saving the level, and
// writing its recovery copy, against a plain write of the same bytes to a new
// file renamed over the target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/largest_level.h"
#include "editor/tak_edit.h"
#include "gfx/ags.h"
#include "memory/vmm.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

const std::string LevelName = "gross.lvl";
// The view in the middle of the level.
constexpr Integer ViewX = 80;
constexpr Integer ViewY = 80;
constexpr int TileSide = 16;
constexpr int TileCount = 240;
constexpr int ScreenWidth = 320;
constexpr size_t ScreenBytes = 64000;

// One tile the view draws: its pixels and its place on the screen.
struct TileCopy {
    const Byte* tile;
    size_t offset;
};

// Every tile ReDraw draws, layer by layer: the largest level's layers draw
// the cells that are not empty, with colour 0 transparent.
std::vector<TileCopy> ViewTiles() {
    std::vector<TileCopy> tiles;
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        for (int J = 0; J < Tak_Edit::ViewCellsY; ++J)
            for (int I = 0; I < Tak_Edit::ViewCellsX; ++I) {
                const Byte t = CellTile(*E, Tak_Edit::XGlobal + I, Tak_Edit::YGlobal + J);
                if (t == 0 || t >= TileCount) continue;
                tiles.push_back(
                    {E->Pattern->Grafik + t * TileSide * TileSide, size_t(TileSide * J * ScreenWidth + TileSide * I)});
            }
    return tiles;
}

int64_t ViewBytes() { return int64_t(ViewTiles().size()) * TileSide * TileSide; }

void BM_ReDraw(benchmark::State& state) {
    for (auto _ : state) {
        Tak_Edit::ReDraw();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ViewBytes());
}

// Anchor: the same tiles copied opaque, a 16-byte row at a time, without
// choosing tiles or keeping colour 0.
void BM_MemcpyViewRows(benchmark::State& state) {
    const std::vector<TileCopy> tiles = ViewTiles();
    std::vector<Byte> screen(ScreenBytes);
    for (auto _ : state) {
        for (const TileCopy& c : tiles)
            for (int r = 0; r < TileSide; ++r)
                std::memcpy(&screen[c.offset + size_t(r * ScreenWidth)], c.tile + r * TileSide, TileSide);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ViewBytes());
}

std::vector<Byte> FileBytes() {
    std::vector<Byte> bytes(fs::file_size(LevelName));
    FILE* f = std::fopen(LevelName.c_str(), "rb");
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return bytes;
}

// Each save writes a file that does not exist yet: an existing one would be
// asked about.
void BM_Save_Level(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(LevelName);
        state.ResumeTiming();
        Tak_Edit::Save_Level();
    }
    if (!fs::exists(LevelName)) return state.SkipWithError("not saved");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileBytes().size()));
}

// The recovery copy as the editor writes it: by the timed procedure in the
// wait that reaches RecoveryDelayMs after a change. A new file each time, as
// the save writes one.
void BM_Recovery_Write(benchmark::State& state) {
    Tak_Edit::Begin_Recovery();
    const std::string Copy = Tak_Edit::Recovery_Copy();
    Level_Geaendert = true;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(Copy);
        state.ResumeTiming();
        Tak_Edit::Note_Change();
        platform::delay(Word(Tak_Edit::RecoveryDelayMs));
    }
    Tak_Edit::End_Recovery();
    if (Copy.empty() || !fs::exists(Copy)) return state.SkipWithError("not written");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileBytes().size()));
}

// Anchor: the saved file's bytes in one transfer into a new file renamed over
// the target.
void BM_PlainWriteRename(benchmark::State& state) {
    const std::vector<Byte> bytes = FileBytes();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove("plain.lvl");
        state.ResumeTiming();
        FILE* f = std::fopen("plain.tmp", "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        std::rename("plain.tmp", "plain.lvl");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(BM_ReDraw);
BENCHMARK(BM_MemcpyViewRows);
BENCHMARK(BM_Save_Level)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recovery_Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteRename)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Machine machine("editor_bench");
    if (!machine.started()) return 1;
    Ags_Init();
    Tak_Edit::Tak_Edit_Init();
    bench::BuildLargestLevel(LevelName, false);
    Level_Da = true;
    Tak_Edit::XGlobal = ViewX;
    Tak_Edit::YGlobal = ViewY;
    Tak_Edit::Save_Level();  // the bytes of the anchor

    bench::RunBenchmarks(argc, argv);
    Kill_Level();
    return 0;
}
