// TILECUT: cuts the upper 320 x 192 pixels of full-screen pictures into tile
// set files of 240 tiles of 16 x 16 pixels.
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/afs.h"
#include "gfx/ags.h"
#include "gfx/atv.h"
#include "gfx/cnt.h"
#include "memory/ems.h"
#include "memory/vmm.h"
#include "memory/vvp.h"
#include "platform/platform.h"

namespace {

constexpr Word kTileSide = 16;
constexpr Word kTilesPerRow = 20;
constexpr Word kTileCount = 240;
constexpr Word kShowMs = 400;
constexpr int kHeapOverflow = 203;
constexpr const char* kUsage = "TILECUT Name (Joker sind erlaubt)";
constexpr int kSomeNotCut = 1;

void InitModules() {
    ATV_Init();
    Ems_Init();
    VVP_Init();
    VMM_Init();
    Cnt_Init();
    Ags_Init();
    AFS_Init();
}

// The directory part of a pattern, with its trailing separator ("" for none).
std::string DirectoryOf(const std::string& pattern) {
    const size_t slash = pattern.find_last_of('/');
    return slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
}

// The name without its last 4 characters, then ".dat"; a shorter name is kept whole.
std::string TileSetName(const std::string& name) {
    const std::string stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
    return stem + ".dat";
}

// Loads the picture straight into the screen and shows it with its palette;
// "" when it was loaded whole, else why not.
std::string ShowPicture(const std::string& name) {
    TPic pic;
    pic.Image = ScreenSegment;
    const bool loaded = AFS_Load_Pic(name, pic);
    if (pic.Magic == Pic_Magic) AGS_Write_Dac(pic.Color);
    platform::delay(kShowMs);
    return loaded ? "" : AFS_Why_Not_Loaded(name, pic, true);
}

// Writes the 240 tiles of the screen through the 16 x 16 transfer cel.
bool WriteTiles(platform::File& out, TCel cel) {
    constexpr size_t kTileBytes = kTileSide * kTileSide;
    for (Word n = 0; n < kTileCount; ++n) {
        AGS_Read_Cel((n % kTilesPerRow) * kTileSide, (n / kTilesPerRow) * kTileSide, cel);
        const Byte* tile = VMM_Pointer(cel->Image);
        if (!tile || out.write(tile, kTileBytes) != kTileBytes) return false;
    }
    return true;
}

// The tile set goes to a temporary file that replaces the target only when
// complete; "" when written, else why not.
std::string WriteTileSet(const std::string& target) {
    const std::string path = Assign(target);
    TCel cel;
    if (!AGS_New_Cel(cel, kTileSide, kTileSide)) platform::run_error(kHeapOverflow);
    platform::TemporaryFile out;
    const bool written = out.create(path) && WriteTiles(out.file(), cel) && out.put_in_place();
    const int error = platform::dos_error_code();
    VMM_FreeMem(cel->Image);
    DisposeCelHeader(cel);
    return written ? "" : platform::run_error_text(error, "");
}

void NotCut(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "tilecut: %s %s; keine Kacheldatei geschrieben.\n", name.c_str(), why.c_str());
}

// Converts the picture `name` found in `dir` (the pattern's directory part);
// false when it could not be read whole or its tile set not be written, and
// then writes nothing.
bool Convert(const std::string& dir, const std::string& name) {
    const std::string picture = dir + name;
    const std::string target = dir + TileSetName(name);
    if (platform::same_file(Assign(picture), Assign(target))) {
        NotCut(picture, "würde von seinem Kachelsatz überschrieben");
        return false;
    }
    std::string why = ShowPicture(picture);
    if (why.empty() && !(why = WriteTileSet(target)).empty()) why = "nicht nach " + target + " geschnitten: " + why;
    if (!why.empty()) {
        NotCut(picture, why);
        return false;
    }
    std::printf("%s -> %s\n", picture.c_str(), Assign(target).c_str());
    std::fflush(stdout);
    return true;
}

// Converts every match of the pattern; false when none matches or one fails.
bool ConvertMatches(const std::string& pattern) {
    const std::vector<std::string> found = platform::find_files(pattern);
    if (found.empty()) NotCut(pattern, "gibt es nicht");
    bool all = !found.empty();
    for (const std::string& name : found) all = Convert(DirectoryOf(pattern), name) && all;
    return all;
}

int Tilecut(const std::vector<std::string>& args) {
    InitModules();
    AGS_Vga_On();
    bool all = true;
    for (const std::string& pattern : args) all = ConvertMatches(pattern) && all;
    AGS_Vga_Off();
    return all ? 0 : kSomeNotCut;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::ProgramInfo info{
        .name = "tilecut", .version = "1.0", .usage = kUsage, .min_args = 1, .max_args = platform::kAnyCount};
    return platform::run(argc, argv, info, Tilecut);
}
