// A map of the largest level's size (181 x 181 cells, 16 tile layers) written
// as TMX and read back, against writing and reading the same bytes with plain
// file I/O.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_machine.h"
#include "tools/lvltool/tiled_map.h"

namespace {

const std::string MapName = "gross.tmx";

tiled::Map LargestMap() {
    tiled::Map m;
    m.Width = m.Height = 181;
    tiled::Tileset t;
    t.Source = "ground.tsx";
    t.TileCount = 240;
    m.Tilesets.push_back(t);
    for (int l = 0; l < 16; ++l) {
        tiled::Layer layer;
        layer.Id = l + 1;
        layer.Name = "Ebene " + std::to_string(l);
        for (uint32_t i = 0; i < 181u * 181u; ++i) layer.Gids.push_back((i * 7 + uint32_t(l) * 13) % 241);
        m.Layers.push_back(std::move(layer));
    }
    m.NextLayerId = 17;
    return m;
}

void WriteReplace(const std::string& Text) {
    FILE* f = std::fopen("plain.tmp", "wb");
    benchmark::DoNotOptimize(std::fwrite(Text.data(), 1, Text.size(), f));
    std::fclose(f);
    std::rename("plain.tmp", MapName.c_str());
}

void SetBytes(benchmark::State& state, size_t Bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}

void BM_TmxWrite(benchmark::State& state) {
    const tiled::Map m = LargestMap();
    for (auto _ : state) WriteReplace(tiled::Tmx_Text(m));
    SetBytes(state, tiled::Tmx_Text(m).size());
}

// Anchor: the same bytes in one transfer into a new file that replaces the old one.
void BM_PlainWriteReplace(benchmark::State& state) {
    const std::string text = tiled::Tmx_Text(LargestMap());
    for (auto _ : state) WriteReplace(text);
    SetBytes(state, text.size());
}

void BM_TmxRead(benchmark::State& state) {
    const std::string text = tiled::Tmx_Text(LargestMap());
    WriteReplace(text);
    const tiled::FileOpener none = [](const std::string&, std::string& Why) -> std::optional<std::string> {
        Why = "fehlt";
        return std::nullopt;
    };
    std::string map = text;
    map.replace(map.find(R"( source="ground.tsx")"), 20, R"( name="ground")");  // embedded: no file to open
    for (auto _ : state)
        if (!tiled::Read_Map(MapName, map, none).ok) state.SkipWithError("read failed");
    SetBytes(state, text.size());
}

// Anchor: the whole file in one transfer into memory obtained for it.
void BM_PlainRead(benchmark::State& state) {
    const std::string text = tiled::Tmx_Text(LargestMap());
    WriteReplace(text);
    for (auto _ : state) {
        const std::unique_ptr<char[]> bytes(new char[text.size()]);
        FILE* f = std::fopen(MapName.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.get(), 1, text.size(), f));
        std::fclose(f);
    }
    SetBytes(state, text.size());
}

BENCHMARK(BM_TmxWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteReplace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TmxRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Machine machine("tiled_map_bench");
    if (!machine.started()) return 1;
    bench::RunBenchmarks(argc, argv);
    return 0;
}
