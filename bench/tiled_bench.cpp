// The largest level (181 x 181 cells, 16 tile sets, 16 layers, 300 entities
// and the hero) as a Tiled map and back. BM_ToTmx makes the map, its tile
// sets and their sheets from the open level and writes them, against writing
// the same bytes to the same files (BM_WriteSameBytes). BM_FromTmx reads the
// map with its tile sets and sheets and writes the level, against the XML
// library parsing the map file alone (BM_ParseXmlAlone), and also taking the
// texts of its elements (BM_ParseXmlWithTexts).
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/largest_level.h"
#include "level/level_file.h"
#include "platform/platform.h"
#include "tools/lvltool/level_map.h"

namespace {

const std::string MapName = "gross.tmx";

TColor GreyPalette() {
    TColor palette{};
    for (int i = 0; i < 256; ++i) palette[i] = {Byte(i / 4), Byte(i / 4), Byte(i / 4)};
    return palette;
}

// The map's files and the map itself, as totmx writes them.
std::vector<MapFile> ExportedFiles(const MapExport& Exported) {
    std::vector<MapFile> files = Exported.Files;
    files.push_back({MapName, tiled::Tmx_Text(Exported.Map)});
    return files;
}

int64_t TotalBytes(const std::vector<MapFile>& Files) {
    int64_t bytes = 0;
    for (const MapFile& f : Files) bytes += int64_t(f.Bytes.size());
    return bytes;
}

void WriteAll(const std::vector<MapFile>& Files, benchmark::State& State) {
    for (const MapFile& f : Files)
        if (!platform::write_whole_file(f.Path, f.Bytes.data(), f.Bytes.size())) State.SkipWithError("write failed");
}

void BM_ToTmx(benchmark::State& state) {
    bench::BuildLargestLevel("gross.lvl", false);
    const TColor palette = GreyPalette();
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::vector<MapFile> files = ExportedFiles(Level_To_Map("gross", palette));
        WriteAll(files, state);
        bytes = TotalBytes(files);
    }
    Kill_Level();
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// Anchor: the same bytes to the same files, each through a temporary file.
void BM_WriteSameBytes(benchmark::State& state) {
    bench::BuildLargestLevel("gross.lvl", false);
    const std::vector<MapFile> files = ExportedFiles(Level_To_Map("gross", GreyPalette()));
    Kill_Level();
    for (auto _ : state) WriteAll(files, state);
    state.SetBytesProcessed(int64_t(state.iterations()) * TotalBytes(files));
}

void BM_FromTmx(benchmark::State& state) {
    for (auto _ : state) {
        const tiled::MapRead map = tiled::Read_Map_File(MapName);
        if (!map.ok || !Level_From_Map(map.map, MapName, nullptr).ok || !Write_Level("zurueck.lvl").ok)
            state.SkipWithError("fromtmx failed");
        Kill_Level();
    }
}

// The map file read whole and parsed by the XML library into Document.
void ParseMap(tinyxml2::XMLDocument& Document, benchmark::State& State) {
    std::string why;
    const std::optional<std::string> text = platform::read_whole_file(MapName, tiled::MaxFileBytes, why);
    if (!text || Document.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS)
        State.SkipWithError("parse failed");
}

// Anchor: the XML library parses the map file, read whole.
void BM_ParseXmlAlone(benchmark::State& state) {
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        ParseMap(document, state);
        benchmark::DoNotOptimize(document.RootElement());
    }
}

// The same with every element's text taken, which tinyxml2 decodes only when
// asked: the layers' cell lists.
void VisitTexts(const tinyxml2::XMLElement* Element) {
    for (const tinyxml2::XMLElement* e = Element; e; e = e->NextSiblingElement()) {
        benchmark::DoNotOptimize(e->GetText());
        VisitTexts(e->FirstChildElement());
    }
}

void BM_ParseXmlWithTexts(benchmark::State& state) {
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        ParseMap(document, state);
        VisitTexts(document.RootElement());
    }
}

BENCHMARK(BM_ToTmx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromTmx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXmlAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXmlWithTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Machine machine("tiled_bench");
    if (!machine.started()) return 1;
    bench::BuildLargestLevel("gross.lvl", false);
    const MapExport exported = Level_To_Map("gross", GreyPalette());
    Kill_Level();
    for (const MapFile& f : ExportedFiles(exported))
        if (!platform::write_whole_file(f.Path, f.Bytes.data(), f.Bytes.size())) return 1;
    bench::RunBenchmarks(argc, argv);
    return 0;
}
