// The editor's test machine: headless, the modules started as the main
// program starts them, "lib.pic" from the data set, and levels built in memory.
#pragma once
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/edit_undo.h"
#include "editor/tak_edit.h"
#include "gfx/afs.h"
#include "gfx/ags.h"
#include "input/kbd.h"
#include "input/maus.h"
#include "level/level_lists.h"
#include "memory/vmm.h"
#include "tests/level_builder.h"
#include "tests/test_support.h"
#include "ui/tak_menu.h"
#include "ui/tak_start.h"

namespace test {

class Editor : public Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        const std::filesystem::path lib = std::filesystem::path(LUMA_DATA_DIR) / "lib.pic";
        if (!std::filesystem::exists(lib)) GTEST_SKIP() << "no data set";
        std::filesystem::copy(lib, "lib.pic");
        Start_Modules();
        Tak_Edit::Tak_Edit_Init();
        AGS_Vga_On();
        AGS_Write_Dac(MenPic.Color);
        V_Base_Screen = PSchirm;
    }

    void TearDown() override {
        Tak_Edit::Undo_Clear();
        if (Level_Da) Kill_Level();
        if (MenPic.Image) VMM_FreeMem(MenPic.Image);
        MenPic = TPic{};
        Headless::TearDown();
    }

    // Input for the reads to come: script lines at the present moment. A later
    // line keeps the script from ending, so the last read does not ask to quit.
    static void Script(const std::string& lines) { platform::script_append(lines + "\nwait 100000\nbutton none"); }

    // An open level of dX x dY cells with nothing in it (Level_Da true).
    static void MakeLevel(Word dX = 64, Word dY = 32) {
        Start_Level(TLevel{"test.lvl", "Tester", "heute", "keiner", dX, dY});
        Level_Da = true;
        Level_Geaendert = false;
    }

    // A layer with empty cells on the first tile set, appended to the list.
    static PEbene AddLayer(Word Flags = CDraw | CSolid | CSprites, Integer GranX = 1, Integer GranY = 1,
                           const std::string& Name = "noname") {
        const PPGrafik First = Pattern_List_Anfang->Next != Pattern_List_Ende ? Pattern_List_Anfang->Next : nullptr;
        return Add_Layer(TEbene{.Pattern = First,
                                .PatternName = First ? First->Name : "",
                                .EbenenName = Name,
                                .Flags = Flags,
                                .Prioritaet = 1,
                                .GranX = GranX,
                                .GranY = GranY});
    }

    // Tile byte i of a tile set made with seed s: every tile differs from the
    // others and from its own neighbouring rows.
    static Byte TileByte(size_t i, Byte s) { return Byte((i * 7 + i / 256 * 13 + s) % 251 + 1); }

    // A tile set in memory, appended to the list.
    static PPGrafik AddTiles(const std::string& Name = "tiles.dat", Byte seed = 0) {
        return Add_Tile_Set(Name, [seed](Longint i) { return TileByte(size_t(i), seed); });
    }

    // A tile set file of `bytes` bytes (61440 for a whole one).
    static void WriteTileFile(const std::string& Name, Byte seed = 0, size_t bytes = PatternBytes) {
        std::vector<Byte> data(bytes);
        for (size_t i = 0; i < bytes; ++i) data[i] = TileByte(i, seed);
        write_file(Name, data);
    }

    static Byte ScreenAt(int x, int y) { return platform::screen()[y * platform::kScreenWidth + x]; }
};

// The editing loop's menus as script lines.
namespace editor_keys {

// Positions of the items in "PATTERN EDITIEREN", "WESEN EDITIEREN", "WESEN SELECT:" and "WELCHES?".
enum PatternItem {
    Patternauswahl,
    BereichMarkieren,
    BereichEinfuegen,
    PatternEinfuegen,
    Ebenendaten,
    EbeneSelektieren,
    NeueEbene,
    NeuePattern,
    PatternOverload,
    ModusWesen,
    PatternEnde
};
enum CreatureItem { Hinzufuegen, Aendern, Loeschen, WesenSelect, ModusPattern, WesenEnde };
enum KindItem { KindHeld, KindPlattform, KindSchild, KindGegner };
enum NewItem { NewHeld, NewSchild, NewPlattform, NewGegner };

inline std::string Repeat(const std::string& Line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Line + "\n";
    return s;
}

// The n-th item of the menu on show (menus start on their first item).
inline std::string Item(int n) { return Repeat("key Down", n) + "key Return\n"; }
inline std::string Menu_Item(int n) { return "key Space\n" + Item(n); }
inline std::string SelectKind(KindItem k) { return Menu_Item(WesenSelect) + Item(k); }
inline const std::string LeavePattern = Menu_Item(PatternEnde);
inline const std::string ToCreatures = Menu_Item(ModusWesen);
inline const std::string LeaveCreatures = Menu_Item(WesenEnde);
// The dialogs of the layer and the entities end with their last item.
inline const std::string LastItem = "key Up\nkey Return\n";
// Between two lines: longer than the menus before take (every key read there
// clicks for 5 ms), so many creature-mode passes.
inline const std::string Pause = "wait 500\n";

// Tile of cell (c, r) before a block operation: differs from cell to cell.
inline Byte Before(Longint c, Longint r) { return Byte((r * 64 + c) % 200 + 1); }

}  // namespace editor_keys

}  // namespace test
