/*
 * Takes the program from its command line through start-up, the main menu loop and shutdown. TakJR
 * reads the arguments, starts the modules and gives up early if the menu picture did not load;
 * otherwise it opens the editor or plays a level if asked to, and then shows the menu until "ENDE"
 * is chosen. Geld, Konto and Leben live in TakJR and go by reference through Testen and Play_File
 * into Play, so what one level leaves in them is handed to the next.
 */
#include "game/tak_main.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "editor/tak_edit.h"
#include "game/tak_play.h"
#include "gfx/afs.h"
#include "gfx/ags.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "platform/data_dir.h"
#include "platform/platform.h"
#include "ui/tak_menu.h"
#include "ui/tak_start.h"

namespace {

// These ids link the items built in MainMenu to the cases in TakJR's loop; an item with id 0 has
// no case and ends in the default branch.
constexpr Word IdEditor = 1;
constexpr Word IdEnde = 2;
constexpr Word IdTesten = 3;
constexpr int NoLibPic = 1;
constexpr char EditorOption[] = "--editor";

constexpr char Usage[] =
    "Aufruf: tak_jr [Optionen] [--editor] [LEVEL.lvl]\n"
    "Das Jump-and-Run mit seinem Level-Editor. Im Startmenü \"HAUPTMENUE\" wählen Cursor\n"
    "hoch/runter und Enter: \"TESTEN\" spielt eine Leveldatei (etwa demo.lvl; ein Name\n"
    "mit * zeigt die passenden zur Auswahl), \"EDITOR\" öffnet den Editor, \"ENDE\" beendet.\n"
    "\n"
    "  LEVEL.lvl   spielt diese Leveldatei, wo sie auch liegt (Bilder und Kachelsätze\n"
    "              neben ihr zuerst), dann folgt das Startmenü\n"
    "  --editor    öffnet den Editor, mit LEVEL.lvl diesen Level; Speichern schreibt\n"
    "              in die Datei zurück, ist sie nicht beschreibbar, unter ihrem Namen\n"
    "              ins Datenverzeichnis\n"
    "\n"
    "Im Spiel:\n"
    "  Cursor links/rechts  gehen\n"
    "  Strg                 springen\n"
    "  Alt                  Stein werfen\n"
    "  Cursor runter        Schalter umlegen, an dem der Held steht\n"
    "  Escape               Level verlassen, zurück ins Startmenü\n"
    "Im Editor:\n"
    "  Cursortasten         Cursor bewegen; am Rand rollt die Ansicht\n"
    "  Enter                Kachel in die gewählte Ebene setzen\n"
    "  Leertaste            Menü (\"PATTERN EDITIEREN\", \"WESEN EDITIEREN\")\n"
    "  Strg+Z, Strg+Y       letzte Änderung zurücknehmen, wiederherstellen\n"
    "  im Wesen-Modus:\n"
    "  linke Maustaste      gewähltes Objekt mit der Maus ziehen\n"
    "  rechte Maustaste     Schalter der gewählten Plattform versetzen\n"
    "  Tab                  nächstes Objekt der gewählten Art\n"
    "  Cursortasten         Bahn der gewählten Plattform: linke/obere Grenze,\n"
    "                       mit linker Umschalttaste die rechte/untere\n"
    "\n"
    "Das Logbuch logbuch.dat und die Bildschirmfotos (F12) liegen im Datenverzeichnis.\n";

// Each item takes its successor as the last argument, so the calls nest in display order and the
// nullptr after "ENDE" closes the chain. The caller owns the result and must release it with
// KillMenu.
PMenu MainMenu() {
    return NewMenu(
        "HAUPTMENUE",
        NewMenuItem("NEUES SPIEL", 0,
                    NewMenuItem("SPIEL LADEN", 0,
                                NewMenuItem("INFO", 0,
                                            NewMenuItem("EDITOR", IdEditor,
                                                        NewMenuItem("TESTEN", IdTesten,
                                                                    NewMenuItem("ENDE", IdEnde, nullptr)))))));
}

// "TESTEN": asks for a level file and plays it.
void Testen(Integer& Geld, Integer& Konto, Integer& Leben) {
    std::string Name = InBox("WELCHEN?", CFileValidate, 12);
    // A name with a * is only a pattern: the name FileBox returns replaces it and then passes the
    // same check as a typed one.
    if (Name.find('*') != std::string::npos) Name = FileBox(Name);
    // The test for an empty name comes first, so FileExists is not asked about one; both cases end
    // in the same message.
    if (Name.empty() || !FileExists(Name)) {
        NoFileBox("NACHRICHT:", "DATEI EXISTIERT NICHT!", Name);
        return;
    }
    const PlayResult result = Play(Name, Geld, Konto, Leben);
    if (!result.played) FailureBox("NACHRICHT:", result.note, result.message);
}

// What the command line asks for: the editor, and a level file.
struct Aufruf {
    bool Editor = false;
    std::string Datei;
};

// The option and the file may come in either order. If several files are named the last one wins:
// "a.lvl b.lvl" leaves "b.lvl" in Datei.
Aufruf Read_Args(const std::vector<std::string>& Args) {
    Aufruf A;
    for (const std::string& Arg : Args) {
        if (Arg == EditorOption)
            A.Editor = true;
        else
            A.Datei = Arg;
    }
    return A;
}

// A level file named on the command line, played as "TESTEN" plays one; its
// pictures are looked for beside it first.
void Play_File(const std::string& Datei, Integer& Geld, Integer& Konto, Integer& Leben) {
    Read_Beside(Datei);
    const PlayResult result = Play(Datei, Geld, Konto, Leben);
    Read_Beside("");
    if (!result.played) FailureBox("NACHRICHT:", result.note, result.message);
}

// Without the font and palette of "lib.pic" every screen would stay black.
bool MenPicLoaded() { return MenPic.Magic == Pic_Magic && VMM_Size(MenPic.Image) > 0; }

// Writes to stderr because TakJR calls this before it turns the screen on. The second message
// appears only when VMM_Dir is set, as it explains why files are looked for there and not in the
// current directory.
void SayWhyLibPicIsMissing() {
    std::fputs("tak_jr: ohne \"lib.pic\" (Schrift und Farben) bliebe der Bildschirm schwarz.\n", stderr);
    if (VMM_Dir.empty()) return;
    std::fprintf(stderr,
                 "tak_jr: %s ist nicht beschreibbar, daher werden alle Dateien in %s gesucht;\n"
                 "den Datensatz dorthin kopieren.\n",
                 std::filesystem::current_path().c_str(), VMM_Dir.c_str());
}

}  // namespace

const platform::ProgramInfo& TakJR_Program() {
    // Static, so the returned reference stays valid after the call.
    static const platform::ProgramInfo info{.name = "tak_jr",
                                            .version = "1.0",
                                            .usage = Usage,
                                            .data_files = {"lib.pic"},
                                            .max_args = 2,
                                            .own_options = {EditorOption},
                                            .file_args = true};
    return info;
}

int TakJR(const std::vector<std::string>& Args) {
    const Aufruf Auf = Read_Args(Args);
    // Set before Start_Modules so that it already holds while the modules start.
    Afs_Report_Failures = true;
    Start_Modules();
    platform::say_data_dir();
    // Checked before the timer and the screen are switched on, so this early return has neither to
    // undo.
    if (!MenPicLoaded()) {
        SayWhyLibPicIsMissing();
        return NoLibPic;
    }
    platform::timer_start();
    AGS_Vga_On();
    AGS_Write_Dac(MenPic.Color);
    // Freed also when a closed window unwinds the program.
    std::unique_ptr<TMenu, void (*)(PMenu)> HMen(MainMenu(), KillMenu);
    // Set once per program run: the menu loop does not reset them, so a second "TESTEN" goes on
    // with the values the first one left.
    Integer Geld = 0, Konto = 0, Leben = 3;
    // The editor option decides what happens to a named file: "--editor demo.lvl" edits it,
    // "demo.lvl" alone plays it. Either way the menu follows.
    if (Auf.Editor)
        Tak_Edit::Edit(Auf.Datei);
    else if (!Auf.Datei.empty())
        Play_File(Auf.Datei, Geld, Konto, Leben);
    bool Ende = false;
    while (!Ende) {
        switch (Menu(HMen.get())) {
            case IdEditor: Tak_Edit::Edit(); break;
            case IdTesten: Testen(Geld, Konto, Leben); break;
            // A break here leaves only the switch, so the loop needs the flag to end.
            case IdEnde: Ende = true; break;
            default:  // "NEUES SPIEL", "SPIEL LADEN" and "INFO" do nothing
                break;
        }
    }
    // On the normal way out the menu is freed here, while the screen is still on; the pointer is
    // then empty and its destructor has nothing left to free.
    HMen.reset();
    AGS_Vga_Off();
    platform::timer_stop();
    return 0;
}
