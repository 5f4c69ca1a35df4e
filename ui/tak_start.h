// Tak_Start: the modules' start-up as the programs run it, each module
// writing its start-up line.
#pragma once
#include "platform/types.h"

// The modules in their start-up order.
enum class Modul : Byte { ATV, VMM, Ags, Ems, VVP, Cnt, AFS, Tak_Typs, Tak_Menu, KBD };

// Starts the modules in order, from ATV up to and including Last.
void Start_Modules(Modul Last = Modul::KBD);
