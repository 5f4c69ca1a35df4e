// The machine of the asset fuzz targets: headless, with a private data
// directory; start-up lines go nowhere.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/afs.h"
#include "gfx/ags.h"
#include "gfx/cnt.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "ui/tak_start.h"

namespace fuzz {

// The directory's name outlives every static string: it is removed at exit.
inline char* DataDirPath() {
    static char path[] = "/tmp/asset_fuzz_XXXXXX";
    return path;
}

inline void RemoveDataDir() {
    std::error_code ignored;
    std::filesystem::remove_all(DataDirPath(), ignored);
}

inline const std::string& DataDir() {
    static const std::string dir = [] {
        if (!mkdtemp(DataDirPath())) std::abort();
        std::atexit(RemoveDataDir);
        if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        platform::Options o;
        o.headless = true;
        platform::init(o);
        return std::string(DataDirPath()) + "/";
    }();
    return dir;
}

// The modules afresh, loading from the private data directory.
inline void InitModules() {
    const std::string& dir = DataDir();
    Start_Modules(Modul::AFS);
    VMM_Dir = dir;
}

// The input as the file `name` of the data directory; returns its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = DataDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    return path;
}

}  // namespace fuzz
