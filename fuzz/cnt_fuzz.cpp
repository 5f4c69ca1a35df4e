// Container files: lookups, opening and reading members, and cels loaded
// from the container.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/afs.h"
#include "gfx/cnt.h"
#include "memory/vmm.h"
#include "platform/platform.h"

namespace {

constexpr size_t kEntries = 34;
constexpr size_t kEntrySize = 25;

// A headless machine in a private directory; start-up lines go nowhere.
void StartOnce() {
    static const bool started = [] {
        char dir[] = "/tmp/cnt_fuzz_XXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
        std::freopen("/dev/null", "w", stdout);
        platform::Options o;
        o.headless = true;
        platform::init(o);
        return true;
    }();
    (void)started;
}

void WriteInput(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The names of the first directory entries as the input stores them.
std::vector<std::string> StoredNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    for (size_t e = kEntries; e + kEntrySize <= size && names.size() < 3; e += kEntrySize)
        names.emplace_back(reinterpret_cast<const char*>(data + e + 1), std::min<size_t>(data[e], 12));
    return names;
}

void ReadMember(const std::string& name) {
    if (!Cnt_FileExists(name)) return;
    Cnt_Open(name);
    uint8_t buffer[1024];
    for (Word n : {Word(16), Word(1), Word(1024)}) Cnt_BlockRead(buffer, n);
    Cnt_Close();
}

void LoadCel(const std::string& name) {
    TCel cel = NewCelHeader();
    AFS_Load_Cel(name, cel);
    VMM_FreeMem(cel->Image);
    DisposeCelHeader(cel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    VMM_Init();
    Cnt_Init();
    AFS_Init();
    WriteInput("f.cnt", data, size);
    std::vector<std::string> names = StoredNames(data, size);
    names.insert(names.end(), {"STEIN.CEL", "held.cel", ""});
    Cnt_Name = "f.cnt";
    Afs_Cnt_Name = "f.cnt";
    for (Longint plus : {0, 3}) {
        Cnt_Plus = plus;
        for (const std::string& name : names) {
            ReadMember(name);
            LoadCel(name);
        }
    }
    return 0;
}
