// TILECUT: cuts the upper 320 x 192 pixels of full-screen pictures into tile
// set files of 240 tiles of 16 x 16 pixels.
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
constexpr int kDiskWriteError = 101;
constexpr int kAccessDenied = 5;
constexpr int kHeapOverflow = 203;
constexpr const char* kUsage = "TILECUT Name (Joker sind erlaubt)";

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

// Loads the picture straight into the screen and shows it with its palette.
void ShowPicture(const std::string& name) {
    TPic pic;
    pic.Image = ScreenSegment;
    AFS_Load_Pic(name, pic);
    if (pic.Magic == Pic_Magic) AGS_Write_Dac(pic.Color);
    platform::delay(kShowMs);
}

// Writes the 240 tiles of the screen through the 16 x 16 transfer cel.
bool WriteTiles(platform::File& out, TCel cel) {
    constexpr size_t kTileBytes = kTileSide * kTileSide;
    for (Word n = 0; n < kTileCount; ++n) {
        AGS_Read_Cel((n % kTilesPerRow) * kTileSide, (n / kTilesPerRow) * kTileSide, cel);
        const Byte* tile = VMM_Pointer(cel->Image);
        if (!tile || out.write(tile, kTileBytes) != kTileBytes) return false;
    }
    return out.close();
}

// The tile set goes to a temporary file that replaces the target only when complete.
void WriteTileSet(const std::string& target) {
    const std::string path = Assign(target);
    const std::string temp = path + ".tmp";
    TCel cel;
    if (!AGS_New_Cel(cel, kTileSide, kTileSide)) platform::run_error(kHeapOverflow);
    platform::File out;
    const bool created = out.create(temp);
    const bool written = created && WriteTiles(out, cel);
    VMM_FreeMem(cel->Image);
    DisposeCelHeader(cel);
    if (written && platform::rename_file(temp, path)) return;
    out.close();
    platform::erase_file(temp);
    platform::run_error(created && !written ? kDiskWriteError : kAccessDenied, target);
}

// Converts the picture `name` found in `dir` (the pattern's directory part).
void Convert(const std::string& dir, const std::string& name) {
    ShowPicture(dir + name);
    WriteTileSet(dir + TileSetName(name));
}

int Tilecut(const std::vector<std::string>& args) {
    InitModules();
    if (args.empty()) {
        platform::console_writeln(kUsage);
        return 0;
    }
    AGS_Vga_On();
    for (const std::string& pattern : args)
        for (const std::string& found : platform::find_files(pattern)) Convert(DirectoryOf(pattern), found);
    AGS_Vga_Off();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return platform::run(argc, argv, {"tilecut", "1.0", kUsage}, Tilecut);
}
