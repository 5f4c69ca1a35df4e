// Level files: read by the game's and the editor's reader, released again;
// a level that loads is written, read back and written once more, and both
// writes must agree.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/atv.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "platform/platform.h"

namespace {

constexpr int32_t HeapBudget = 4 * 1024 * 1024;

std::string Dir;  // the private directory, ending in '/'

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen((Dir + name).c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A tiny cel that entities of the input may name ("a.cel"): 4 x 2 pixels.
void WriteCel() {
    std::vector<uint8_t> cel(PicFileHeaderSize + 8, 1);
    const uint8_t header[16] = {0x19, 0x91, 4, 0, 2, 0, 0, 0, 0, 0, 8, 0, 8, 0, 0, 0};
    std::copy(header, header + 16, cel.begin());
    WriteFile("a.cel", cel.data(), cel.size());
}

// A headless machine; the files live in a private directory (the current
// directory stays, so that the fuzzer's relative corpus paths keep working).
// The level files go into "in/", where no plain picture name of an entity
// can reach them.
void StartOnce() {
    static const bool started = [] {
        char dir[] = "/tmp/level_fuzz_XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        Dir = std::string(dir) + "/";
        if (!platform::make_directory(Dir + "in")) std::abort();
        std::freopen("/dev/null", "w", stdout);
        platform::Options o;
        o.headless = true;
        o.heap = HeapBudget;
        platform::init(o);
        VMM_Init();
        VMM_Dir = Dir;
        WriteCel();
        return true;
    }();
    (void)started;
}

std::vector<char> Contents(const std::string& name) {
    std::vector<char> bytes;
    FILE* f = std::fopen((Dir + name).c_str(), "rb");
    if (!f) std::abort();
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(char(c));
    std::fclose(f);
    return bytes;
}

// The loaded level written twice, with a read in between, gives the same bytes.
void CheckRewrite() {
    if (!Write_Level("in/g.lvl").ok) std::abort();
    Game_Kill_Level();
    if (!Load("in/g.lvl").ok || !Write_Level("in/h.lvl").ok) std::abort();
    if (Contents("in/g.lvl") != Contents("in/h.lvl")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    const int32_t free_before = platform::mem_avail();
    WriteFile("in/f.lvl", data, size);
    if (Load("in/f.lvl").ok) CheckRewrite();
    Kill_Level();
    Read_Level_For_Editor("in/f.lvl");
    Kill_Level();
    if (platform::mem_avail() != free_before) std::abort();  // a record or block was not released
    return 0;
}
