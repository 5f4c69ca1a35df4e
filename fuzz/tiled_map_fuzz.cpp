// Tiled maps: any bytes read as TMX or JSON, with one small external tile set
// to be found beside the map and no other file. A map that reads is written as
// TMX and read back: its layers, cells and tile sets must come back. It is
// then made a level (the tile set's sheet lies beside the map), which leaves
// the heap as it was whether it is taken or refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/picture_file.h"
#include "level/level_lists.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "tools/lvltool/level_map.h"
#include "tools/lvltool/tiled_map.h"

namespace {

const std::string GroundTsx = R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="ground" tilewidth="16" tileheight="16" tilecount="4" columns="2">
 <properties>
  <property name="pattern" value="ground.dat"/>
 </properties>
 <image source="ground.png" width="32" height="32"/>
</tileset>
)";

std::optional<std::string> Serve(const std::string& Path, std::string& Why, const std::string& Name,
                                 const std::string& Text) {
    if (Path == Name) return Text;
    Why = "lässt sich nicht lesen: Datei nicht gefunden";
    return std::nullopt;
}

bool SameShape(const tiled::Map& A, const tiled::Map& B) {
    if (A.Width != B.Width || A.Height != B.Height || A.Layers.size() != B.Layers.size() ||
        A.Tilesets.size() != B.Tilesets.size())
        return false;
    for (size_t i = 0; i < A.Layers.size(); ++i) {
        const tiled::Layer &a = A.Layers[i], &b = B.Layers[i];
        if (a.Kind != b.Kind || a.Gids != b.Gids || a.Objects.size() != b.Objects.size()) return false;
    }
    for (size_t i = 0; i < A.Tilesets.size(); ++i)
        if (A.Tilesets[i].FirstGid != B.Tilesets[i].FirstGid) return false;
    return true;
}

// The map written with its external tile sets embedded (their files are not
// written here) and read back. Its TMX has up to 11 bytes a cell, so a map of
// many cells may be beyond what the reader takes; those are left out.
void CheckWrittenReadsBack(tiled::Map M) {
    size_t cells = 0;
    for (const tiled::Layer& l : M.Layers) cells += l.Gids.size();
    if (cells > (size_t(1) << 20)) return;
    for (tiled::Tileset& t : M.Tilesets) t.Source.clear();
    const tiled::MapRead back =
        tiled::Read_Map("neu.tmx", tiled::Tmx_Text(M),
                        [](const std::string& Path, std::string& Why) { return Serve(Path, Why, "", ""); });
    if (!back.ok || !SameShape(back.map, M)) std::abort();
}

std::string Dir;  // the private directory, ending in '/'

// A headless machine with the heap; the tile set's 32 x 32 sheet in Dir/welt.
void StartOnce() {
    static const bool started = [] {
        char dir[] = "/tmp/tiled_map_fuzz_XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        Dir = std::string(dir) + "/";
        std::freopen("/dev/null", "w", stdout);
        platform::Options o;
        o.headless = true;
        o.heap = 4 * 1024 * 1024;
        platform::init(o);
        VMM_Init();
        IndexedPicture sheet;
        sheet.Width = sheet.Height = 32;
        sheet.Pixels.assign(32 * 32, 7);
        if (!platform::make_directory(Dir + "welt") || !Write_Png_File(Dir + "welt/ground.png", sheet, false))
            std::abort();
        return true;
    }();
    (void)started;
}

void CheckLevel(const tiled::Map& M) {
    const int32_t free_before = platform::mem_avail();
    const TColor palette{};
    const MapImport level = Level_From_Map(M, "karte.tmx", &palette);
    if (level.ok != level.why.empty()) std::abort();
    Kill_Level();
    if (platform::mem_avail() != free_before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string tile_set = Dir + "welt/ground.tsx";
    const tiled::MapRead r = tiled::Read_Map(
        Dir + "welt/karte.tmx", bytes,
        [&](const std::string& Path, std::string& Why) { return Serve(Path, Why, tile_set, GroundTsx); });
    if (r.ok != r.why.empty()) std::abort();  // a refusal says why, a map read does not
    if (!r.ok) return 0;
    if (!r.map.Infinite) CheckWrittenReadsBack(r.map);
    CheckLevel(r.map);
    return 0;
}
