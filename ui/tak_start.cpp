/*
 * Runs the modules' start-up routines from a table indexed by Modul, so the table's order decides
 * which module comes up first.
 */
#include "ui/tak_start.h"

#include <array>

#include "gfx/afs.h"
#include "gfx/ags.h"
#include "gfx/atv.h"
#include "gfx/cnt.h"
#include "input/kbd.h"
#include "level/tak_typs.h"
#include "memory/ems.h"
#include "memory/vmm.h"
#include "memory/vvp.h"
#include "ui/tak_menu.h"

namespace {

// By Modul.
constexpr std::array<void (*)(), 10> Starts = {ATV_Init, VMM_Init, Ags_Init,      Ems_Init,      VVP_Init,
                                               Cnt_Init, AFS_Init, Tak_Typs_Init, Tak_Menu_Init, KBD_Init};
// Checks the length only: two swapped entries would still compile and start under each other's
// Modul.
static_assert(Starts.size() == size_t(Modul::KBD) + 1);

}  // namespace

void Start_Modules(Modul Last) {
    for (size_t m = 0; m <= size_t(Last); ++m) Starts[m]();
}
