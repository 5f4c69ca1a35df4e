// Maps with the files they name: the input is a small set of files, the map
// first, then each further file after a line "@@ NAME" (tile sets, their
// pictures, in folders below the map's). The set is laid out in a private
// folder and made a level as lvltool fromtmx does: read from disk, every file
// the map names from there. A map taken becomes a level the game reads back;
// taken or refused, the heap is left as it was.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "level/level_file.h"
#include "level/level_lists.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "tools/lvltool/level_map.h"
#include "tools/lvltool/tiled_map.h"

namespace {

constexpr std::string_view FileMark = "\n@@ ";
constexpr size_t MostFiles = 8;

struct SetFile {
    std::string Name;
    std::string_view Bytes;
};

// A name to lay out: relative, without "." or ".." parts, of plain characters.
bool UsableName(std::string_view Name) {
    if (Name.empty() || Name.size() > 64 || Name.front() == '/' || Name.back() == '/') return false;
    for (const char c : Name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '/') return false;
    for (const auto& part : std::filesystem::path(Name))
        if (part == "." || part == ".." || part.empty()) return false;
    return true;
}

// The map as "karte.tmx", then the named files; files with unusable or taken
// names and those beyond MostFiles are left out.
std::vector<SetFile> Files(std::string_view Input) {
    std::vector<SetFile> files;
    std::string name = "karte.tmx";
    for (;;) {
        const size_t mark = Input.find(FileMark);
        const std::string_view bytes = Input.substr(0, mark);
        bool taken = false;
        for (const SetFile& f : files) taken = taken || f.Name == name;
        if (!taken && files.size() < MostFiles && UsableName(name)) files.push_back({name, bytes});
        if (mark == std::string_view::npos) return files;
        Input.remove_prefix(mark + FileMark.size());
        const size_t end = Input.find('\n');
        name = std::string(Input.substr(0, end));
        Input.remove_prefix(end == std::string_view::npos ? Input.size() : end + 1);
    }
}

// The private directory, ending in '/'; removed at exit.
char DirPath[] = "/tmp/tiled_files_fuzz_XXXXXX";
std::string Dir;

void RemoveDir() {
    std::error_code ignored;
    std::filesystem::remove_all(DirPath, ignored);
}

// A headless machine with the default heap, as lvltool has it.
void StartOnce() {
    static const bool started = [] {
        if (!mkdtemp(DirPath)) std::abort();
        std::atexit(RemoveDir);
        Dir = std::string(DirPath) + "/";
        std::freopen("/dev/null", "w", stdout);
        platform::Options o;
        o.headless = true;
        platform::init(o);
        VMM_Init();
        VMM_Dir.clear();
        return true;
    }();
    (void)started;
}

// The set in a fresh folder "set" of Dir.
std::string LayOut(const std::vector<SetFile>& Set) {
    const std::filesystem::path folder = Dir + "set";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    for (const SetFile& f : Set) {
        const std::filesystem::path path = folder / f.Name;
        std::filesystem::create_directories(path.parent_path(), ignored);
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(f.Bytes.data(), 1, f.Bytes.size(), out);
            std::fclose(out);
        }
    }
    return (folder / Set.front().Name).string();
}

void CheckLevel(const tiled::Map& M, const std::string& Name) {
    const int32_t free_before = platform::mem_avail();
    const TColor palette{};
    const MapImport level = Level_From_Map(M, Name, &palette);
    if (level.ok != level.why.empty()) std::abort();
    if (!level.ok && level.why.rfind(Name + ": ", 0) != 0) std::abort();  // the map named first
    if (level.ok) {
        const std::string out = Dir + "aus.lvl";
        if (!Write_Level(out).ok) std::abort();
        Kill_Level();
        if (!Load(out).ok) std::abort();  // the game takes what was written
    }
    Kill_Level();
    if (platform::mem_avail() != free_before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    const std::vector<SetFile> set = Files(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string map = LayOut(set);
    const tiled::MapRead r = tiled::Read_Map_File(map);
    if (r.ok != r.why.empty()) std::abort();  // a refusal says why, a map read does not
    if (r.ok) CheckLevel(r.map, map);
    return 0;
}
