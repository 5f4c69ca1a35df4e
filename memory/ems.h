// Ems: expanded memory detection (this machine has none).
#pragma once
#include "platform/types.h"

// Constants, state and calls for expanded memory, answered as a machine without any: no page
// frame, zero free pages, and an error state that Ems_Init sets back to EmsErrOk.
constexpr Byte EMS_INT = 103;
constexpr Byte EmsErrOk = 0, EmsErrSw = 128, EmsErrHw = 129, EmsErrInvHandle = 131, EmsErrFkt = 132,
               EmsErrNoHandles = 133, EmsErrSaResMap = 134, EmsErrToMany = 135, EmsErrNoPages = 136,
               EmsErrNullPages = 137, EmsErrLogPInv = 138, EmsErrPhyPInv = 139, EmsErrMapFull = 140,
               EmsErrMapSaved = 141, EmsErrMapRes = 142;

extern bool EmsInst;
extern Integer EmsPages;
extern Word EmsFrameSeg;
extern Byte EmsVersion;
extern Byte EmsError;

void* EmsGetPtr(Byte PhysPage);
Integer EmsGetFreePage();

void Ems_Init();
