// The level thumbnail as a file manager asks for it (256 pixels wide): the
// whole command, from the start of the program to the PNG written, for the
// data set's levels and the largest level the format holds, beside the
// program's bare start (--version) as the anchor; and the work inside the
// program beside a plain read of the same level file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/largest_level.h"
#include "gfx/afs.h"
#include "gfx/picture_file.h"
#include "level/level_file.h"
#include "view/level_picture.h"

namespace {

namespace fs = std::filesystem;

constexpr long Size = 256;
const std::string Largest = "gross.lvl";
// The levels by their Arg: the data set's two, the largest the format holds.
const std::vector<std::string> Levels = {std::string(LUMA_DATA_DIR) + "/demo.lvl",
                                         std::string(LUMA_DATA_DIR) + "/bau.lvl", Largest};
const std::string Lvltool = fs::path(LUMA_DATA_DIR).parent_path().string() + "/lvltool";

std::string LevelOf(benchmark::State& state) {
    const std::string& level = Levels[size_t(state.range(0))];
    state.SetLabel(fs::path(level).filename().string() + ", " + std::to_string(fs::file_size(level)) + " bytes");
    return level == Largest ? fs::absolute(level).string() : level;
}

// User and system time of the ended child processes, in ms.
double ChildCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs command in every iteration; "child_cpu_ms" is the processor time the
// command took, which the load of the machine does not stretch as it does
// the wall time.
void RunCommand(benchmark::State& state, const std::string& command) {
    const double before = ChildCpuMs();
    for (auto _ : state)
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) state.SkipWithError(command.c_str());
    state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / double(state.iterations());
}

void BM_ThumbCommand(benchmark::State& state) {
    RunCommand(state, Lvltool + " thumb " + LevelOf(state) + " thumb.png --size " + std::to_string(Size));
}

// Anchor: the same program started and ended without work.
void BM_ProgramStart(benchmark::State& state) { RunCommand(state, Lvltool + " --version"); }

void BM_ThumbInProgram(benchmark::State& state) {
    const std::string level = LevelOf(state);
    TColor palette{};
    std::string why;
    if (!Read_Palette(std::string(LUMA_DATA_DIR) + "/lib.pic", palette, why)) state.SkipWithError(why.c_str());
    for (auto _ : state) {
        Read_Beside(level);
        if (!Read_Level_For_Editor(level).ok) state.SkipWithError("level not read");
        const IndexedPicture picture = Render_View(Size, palette);
        Kill_Level();
        if (!Write_Png_File("thumb.png", picture, false)) state.SkipWithError("not written");
    }
}

// Anchor: the level file read whole into memory.
void BM_PlainRead(benchmark::State& state) {
    const std::string level = LevelOf(state);
    const size_t size = size_t(fs::file_size(level));
    for (auto _ : state) {
        const std::unique_ptr<Byte[]> bytes(new Byte[size]);
        FILE* f = std::fopen(level.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.get(), 1, size, f));
        std::fclose(f);
    }
}

BENCHMARK(BM_ThumbCommand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbInProgram)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Machine machine("thumb_bench");
    if (!machine.started()) return 1;
    // The largest level's pictures beside it: cels of the data set.
    for (const auto& [from, to] : {std::pair{"geld1.cel", "geld.cel"},
                                   {"s_an.cel", "schalter.cel"},
                                   {"plat.cel", "plattform.cel"},
                                   {"hai_l1.cel", "hai.cel"},
                                   {"held_l1.cel", "held.cel"}})
        fs::copy_file(fs::path(LUMA_DATA_DIR) / from, to);
    bench::BuildLargestLevel(Largest, true);
    if (!Write_Level(Largest).ok) return 1;
    Kill_Level();
    bench::RunBenchmarks(argc, argv);
    return 0;
}
