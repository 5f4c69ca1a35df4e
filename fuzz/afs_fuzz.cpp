// Cel and picture files: loaded as a cel and as a picture, into a block and
// into the screen, and drawn.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/afs.h"
#include "gfx/ags.h"
#include "gfx/cnt.h"
#include "memory/vmm.h"
#include "platform/platform.h"

namespace {

// A headless machine in a private directory; start-up lines go nowhere.
void StartOnce() {
    static const bool started = [] {
        char dir[] = "/tmp/afs_fuzz_XXXXXX";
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

void DrawAndFree(TCel cel, Longint x, Longint y) {
    AGS_Write_Cel(x, y, cel);
    VMM_FreeMem(cel->Image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    VMM_Init();
    Cnt_Init();
    Ags_Init();
    AFS_Init();
    WriteInput("f.cel", data, size);
    const Longint x = size > 1 ? data[1] : 0;

    TCel cel = NewCelHeader();
    AFS_Load_Cel("f.cel", cel);
    DrawAndFree(cel, x, 0);
    DisposeCelHeader(cel);

    TPic pic;
    AFS_Load_Pic("f.cel", pic);
    PCel as_cel;
    as_cel.dX = pic.dX;
    as_cel.dY = pic.dY;
    as_cel.Image = pic.Image;
    DrawAndFree(&as_cel, 0, x);

    pic.Image = ScreenSegment;
    AFS_Load_Pic("f.cel", pic);
    return 0;
}
