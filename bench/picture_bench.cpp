// PNG in and out against libpng alone, in one run:
// - lvltool render of the largest level (181 x 181 cells, 16 layers, 300
//   entities with 16 x 16 pictures) into PNG bytes against encoding the same
//   finished picture alone;
// - pictool frompng of a true-colour 320 x 200 picture into .pic bytes against
//   decoding the PNG alone. BM_FromPng/0 is ground.pic of the data set as a
//   paint program saves it, a tenth of its pixels off the palette by one
//   step; BM_FromPng/1 a picture whose every pixel has a colour of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/largest_level.h"
#include "gfx/afs.h"
#include "gfx/picture_file.h"
#include "gfx/png_read.h"
#include "memory/vmm.h"
#include "tests/png_files.h"
#include "view/level_picture.h"

namespace {

TColor Master;
std::vector<std::vector<Byte>> TrueColourPngs;

// The pictures the largest level names, 16 x 16 cels, loaded.
void LoadEntityPictures() {
    std::vector<Byte> pixels(256);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Byte(i % 7 == 0 ? 0 : i);
    for (const char* name : {"geld.cel", "schalter.cel", "plattform.cel", "hai.cel", "held.cel"})
        if (!Write_Picture_File(name, PictureKind::Cel, IndexedPicture{16, 16, pixels, Master})) std::abort();
    for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next) S->EditPic = LoadEntityPic(S->EditName);
    for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next) W->EditPic = LoadEntityPic(W->EditName);
    for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next) {
        P->EditPic = LoadEntityPic(P->EditName);
        P->SchalterPic = LoadEntityPic(P->SchalterName);
    }
    Held->EditPic = LoadEntityPic(Held->EditName);
}

void BM_Render(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<Byte> png = Render_Level_Png(nullptr, Master);
        benchmark::DoNotOptimize(png.data());
    }
}

// Anchor: libpng encoding the finished picture.
void BM_EncodeOnly(benchmark::State& state) {
    const IndexedPicture picture = Render_Level(nullptr, Master);
    for (auto _ : state) {
        const std::vector<Byte> png = Picture_Png(picture, false);
        benchmark::DoNotOptimize(png.data());
    }
}

std::array<Byte, 4> Rgba(const TColor& Palette, Byte Index) {
    const auto eight = [&](int k) { return Byte(Palette[Index][k] << 2 | Palette[Index][k] >> 4); };
    return {eight(0), eight(1), eight(2), 255};
}

// ground.pic as RGBA, every tenth pixel one step off in red.
std::vector<Byte> GroundPng() {
    IndexedPicture ground;
    std::string why;
    if (!Read_Picture_File(std::string(LUMA_DATA_DIR) + "/ground.pic", PictureKind::Pic, ground, why)) std::abort();
    std::vector<std::array<Byte, 4>> pixels;
    for (size_t i = 0; i < ground.Pixels.size(); ++i) {
        std::array<Byte, 4> p = Rgba(ground.Palette, ground.Pixels[i]);
        if (i % 10 == 0) p[0] = Byte(p[0] ^ 1);
        pixels.push_back(p);
    }
    return test::rgba_png(320, 200, pixels);
}

// Every pixel a colour of its own.
std::vector<Byte> DistinctColoursPng() {
    std::vector<std::array<Byte, 4>> pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels.push_back({Byte(x * 255 / 319), Byte(y), Byte(x / 4 * 3 + y % 3), 255});
    return test::rgba_png(320, 200, pixels);
}

void BM_FromPng(benchmark::State& state) {
    const std::vector<Byte>& png = TrueColourPngs[size_t(state.range(0))];
    for (auto _ : state) {
        const PngConversion c = Picture_From_Png(png.data(), png.size(), PictureKind::Pic, Master);
        if (!c.ok) state.SkipWithError(c.why.c_str());
        const std::vector<Byte> file = Picture_File_Bytes(PictureKind::Pic, c.picture);
        benchmark::DoNotOptimize(file.data());
    }
}

// Anchor: libpng decoding the PNG alone.
void BM_DecodeOnly(benchmark::State& state) {
    const std::vector<Byte>& png = TrueColourPngs[size_t(state.range(0))];
    for (auto _ : state) {
        const PngRead read = Decode_Png(png.data(), png.size(), 65535);
        benchmark::DoNotOptimize(read.picture.pixels.data());
    }
}

BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromPng)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const bench::Machine machine("picture_bench");
    if (!machine.started()) return 1;
    VMM_Dir.clear();
    AFS_Init();
    std::string why;
    if (!Read_Palette(std::string(LUMA_DATA_DIR) + "/lib.pic", Master, why)) {
        std::fprintf(stderr, "lib.pic %s: make the data set first\n", why.c_str());
        return 1;
    }
    TrueColourPngs = {GroundPng(), DistinctColoursPng()};
    bench::BuildLargestLevel("gross.lvl", true);
    LoadEntityPictures();

    bench::RunBenchmarks(argc, argv);
    Kill_Level();
    return 0;
}
