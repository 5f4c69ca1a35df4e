// The editor's main menu, the life of the open level and the module state.
#include "editor/tak_edit.h"

#include <algorithm>

#include "gfx/afs.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "ui/tak_menu.h"

namespace Tak_Edit {

Integer Select = 1;
Byte Patter = 0;
Integer XGlobal = 0, YGlobal = 0;
Integer XLokal = 0, YLokal = 0;
Integer ScreenMX = 0, ScreenMY = 0;
Integer MX = 0, MY = 0;
Byte HeFa = 0;
TColor Dac{};
TBereich PBer{}, LBer{};
Byte Modus = CPattern;
Byte WesenArt = 0;
Integer WesenNr = 0;

void Tak_Edit_Init() {
    Select = 1;
    Patter = 0;
    XGlobal = YGlobal = XLokal = YLokal = 0;
    ScreenMX = ScreenMY = MX = MY = 0;
    HeFa = 0;
    Dac = TColor{};
    PBer = LBer = TBereich{};
    Modus = CPattern;
    WesenArt = 0;
    WesenNr = 0;
}

PEbene Nth_Ebene(Integer Nr) {
    if (!Ebenen_List_Anfang || Nr < 1) return nullptr;
    PEbene E = Ebenen_List_Anfang;
    for (Integer i = 0; i < Nr; ++i) {
        E = E->Next;
        if (E == Ebenen_List_Ende) return nullptr;
    }
    return E;
}

Longint Cursor_Column(const TEbene& E) { return XGlobal / std::max<Integer>(E.GranX, 1) + XLokal; }
Longint Cursor_Row(const TEbene& E) { return YGlobal / std::max<Integer>(E.GranY, 1) + YLokal; }

}  // namespace Tak_Edit
