// Cel and picture files: loaded as a cel and as a picture, into a block and
// into the screen, and drawn.
#include "fuzz/asset_fuzz_support.h"

namespace {

void DrawAndFree(TCel cel, Longint x, Longint y) {
    AGS_Write_Cel(x, y, cel);
    VMM_FreeMem(cel->Image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InitModules();
    fuzz::WriteInput("f.cel", data, size);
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
