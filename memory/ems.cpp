#include "memory/ems.h"

bool EmsInst = false;
Integer EmsPages = 0;
Word EmsFrameSeg = 0;
Byte EmsVersion = 0;
Byte EmsError = EmsErrOk;

// This machine has no expanded memory manager: no page frame, no pages.
void* EmsGetPtr(Byte) { return nullptr; }
Integer EmsGetFreePage() { return 0; }

void Ems_Init() {
    EmsInst = false;
    EmsPages = 0;
    EmsFrameSeg = 0;
    EmsVersion = 0;
    EmsError = EmsErrOk;
}
