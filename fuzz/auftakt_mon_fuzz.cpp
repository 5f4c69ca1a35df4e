// Intro pictures: any bytes as a .mon file are loaded into the screen and
// wiped on; nothing is read past the file or written past the screen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tools/auftakt/vga.h"
#include "tools/auftakt/vorhang.h"

namespace {

std::string Path;

void StartOnce() {
    static const bool started = [] {
        char path[] = "/tmp/auftakt_mon_fuzz_XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) std::abort();
        close(fd);
        Path = path;
        platform::Options o;
        o.headless = true;
        platform::init(o);
        return true;
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    VGA_Init();
    Vorhang_Init();
    VGAon();
    VLoadBitMap(Path);
    SwapIn(Path);
    VGAoff();
    return 0;
}
