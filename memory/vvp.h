// VVP: virtual screen pages in expanded memory (start-up lines only).
#pragma once
#include "platform/types.h"

struct VVP_Handle {
    Longint Nr;
    bool Geholt;
    Integer Ems_Handle;
};

extern bool VVP_NoNeed;
extern bool VVP_Ok;
extern Byte VVP_Max_Pages;
extern Longint VVP_LastNr;
extern Longint VVP_AktiveNr;
extern void* VVP_BasePointer;

void VVP_Init();
