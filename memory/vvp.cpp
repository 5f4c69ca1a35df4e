/*
 * Resets the virtual page state and prints its start-up lines, taking the page count and base
 * pointer from the EMS functions.
 */
#include "memory/vvp.h"

#include <string>

#include "memory/ems.h"
#include "platform/platform.h"

bool VVP_NoNeed = true;
bool VVP_Ok = false;
Byte VVP_Max_Pages = 0;
Longint VVP_LastNr = 0;
Longint VVP_AktiveNr = -1;
void* VVP_BasePointer = nullptr;

namespace {
constexpr Integer EmsPagesPerVirtualPage = 4;
}

void VVP_Init() {
    VVP_NoNeed = true;
    VVP_Ok = false;
    // Only whole groups of four count: 11 free EMS pages give 2 virtual pages.
    VVP_Max_Pages = EmsInst ? Byte(EmsGetFreePage() / EmsPagesPerVirtualPage) : 0;
    if (EmsInst) platform::console_startup_line("EMS_init: done.");
    platform::console_startup_line("VVP Version 1.0");
    platform::console_startup_line("VVP_max_pages_" + std::to_string(VVP_Max_Pages));
    VVP_BasePointer = EmsGetPtr(0);
    VVP_LastNr = 0;
    VVP_AktiveNr = -1;
}
