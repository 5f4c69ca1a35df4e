// Loading and saving the largest level (181 x 181 cells, 16 tile sets, 16
// layers, 300 entities and the hero) against reading and writing the same
// bytes with plain file I/O. BM_Load/1 is the same level whose entities name
// their 16 x 16 cel pictures: the game also loads the 200 pictures of the
// signs and creatures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/largest_level.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "platform/platform.h"

namespace {

const std::string LevelName = "gross.lvl";
const std::string LevelWithPictureNames = "bilder.lvl";

void WriteLargestLevel(const std::string& Name, bool PictureNames) {
    bench::BuildLargestLevel(Name, PictureNames);
    if (!Write_Level(Name).ok) std::abort();
    Kill_Level();
}

void WriteCels() {
    std::vector<Byte> cel(PicFileHeaderSize + 256, 1);
    const Byte header[CelFileHeaderSize] = {0x19, 0x91, 16, 0, 16, 0, 0, 0, 0, 0, 8, 0, 0, 1, 0, 0};
    std::copy(header, header + CelFileHeaderSize, cel.begin());
    for (const char* name : {"geld.cel", "schalter.cel", "plattform.cel", "hai.cel", "held.cel"}) {
        FILE* f = std::fopen(name, "wb");
        if (!f || std::fwrite(cel.data(), 1, cel.size(), f) != cel.size()) std::abort();
        std::fclose(f);
    }
}

std::vector<Byte> FileBytes() {
    std::vector<Byte> bytes(std::filesystem::file_size(LevelName));
    FILE* f = std::fopen(LevelName.c_str(), "rb");
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return bytes;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileBytes().size()));
}

void BM_Load(benchmark::State& state) {
    const std::string& name = state.range(0) == 0 ? LevelName : LevelWithPictureNames;
    for (auto _ : state) {
        if (!Load(name).ok) state.SkipWithError("load failed");
        Game_Kill_Level();
    }
    SetBytes(state);
}

// Anchor: the whole file in one transfer into memory obtained for it.
void BM_PlainRead(benchmark::State& state) {
    const size_t size = FileBytes().size();
    for (auto _ : state) {
        const std::unique_ptr<Byte[]> bytes(new Byte[size]);
        FILE* f = std::fopen(LevelName.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.get(), 1, size, f));
        std::fclose(f);
    }
    SetBytes(state);
}

void BM_Save(benchmark::State& state) {
    Load(LevelName);
    for (auto _ : state)
        if (!Write_Level("kopie.lvl").ok) state.SkipWithError("save failed");
    Game_Kill_Level();
    SetBytes(state);
}

// Anchor: the whole file in one transfer over the old file.
void BM_PlainWrite(benchmark::State& state) {
    const std::vector<Byte> bytes = FileBytes();
    for (auto _ : state) {
        FILE* f = std::fopen("plain.lvl", "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    SetBytes(state);
}

// Anchor: the whole file in one transfer into a new file that then replaces
// the old one, as a save that never loses the old file must.
void BM_PlainWriteReplace(benchmark::State& state) {
    const std::vector<Byte> bytes = FileBytes();
    for (auto _ : state) {
        FILE* f = std::fopen("plain.tmp", "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        std::rename("plain.tmp", "plain.lvl");
    }
    SetBytes(state);
}

BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteReplace)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Machine machine("level_bench");
    if (!machine.started()) return 1;
    WriteLargestLevel(LevelName, false);
    WriteLargestLevel(LevelWithPictureNames, true);
    WriteCels();

    bench::RunBenchmarks(argc, argv);
    Kill_Level();  // the hero the game reader keeps
    return 0;
}
