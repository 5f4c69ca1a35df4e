// Tak_Edit: the level editor. Its main menu and the life of the open level
// (tak_edit.cpp), the editing loop with its pattern and creature modes
// (edit_loop.cpp), the two views and the tile picker (edit_views.cpp), and
// the layer, tile set and entity dialogs (edit_dialogs.cpp).
//
// The open level is the one of the level lists: Level, Held, the five lists,
// Level_Da and Level_Geaendert. Kill_Level is the editor's of the lists.
#pragma once
#include <cstdint>
#include <string>

#include "level/level_lists.h"

namespace Tak_Edit {

// A block of cells or tiles: (XS, YS) where the marking started, (XE, YE)
// the corner moved since. Nothing keeps XE >= XS or YE >= YS.
struct TBereich {
    Integer XS = 0, YS = 0, XE = 0, YE = 0;
};

// Modes of the editing loop.
constexpr Byte CPattern = 1;
constexpr Byte CWesen = 2;
// Kinds of entity in the creature mode; any other value selects no kind.
constexpr Byte CHeld = 1;
constexpr Byte CPlat = 2;
constexpr Byte CSign = 3;
constexpr Byte CFeind = 4;

// The pattern-mode view: 20 x 12 cells; the creature-mode view: 288 x 160 pixels.
constexpr Integer ViewCellsX = 20;
constexpr Integer ViewCellsY = 12;
constexpr Integer ViewWidth = 288;
constexpr Integer ViewHeight = 160;
// The tile picker's grid: 20 columns x 12 rows of a set of 240 tiles.
constexpr Integer PickerColumns = 20;
constexpr Integer PickerRows = 12;
constexpr Integer PatternTiles = 240;

// ---------------------------------------------------------------- state

extern Integer Select;              // the selected layer, counted from 1
extern Byte Patter;                 // the current tile, 0..239
extern Integer XGlobal, YGlobal;    // pattern-mode scroll position, in cells
extern Integer XLokal, YLokal;      // cursor cell in the view, 0..19 and 0..11
extern Integer ScreenMX, ScreenMY;  // level pixel at the creature view's top left
extern Integer MX, MY;              // pointer in level pixels
extern Byte HeFa;                   // lowest index of the palette's brightest colour
extern TColor Dac;                  // the palette as the editing loop found it
extern TBereich PBer;               // tile block marked in the picker
extern TBereich LBer;               // layer block marked for copying
// The editing loop's own: mode, selected kind and its entity (1.., 0 none).
extern Byte Modus;
extern Byte WesenArt;
extern Integer WesenNr;

// Re-initialises the module state (no level is freed; no recovery session).
void Tak_Edit_Init();

// ---------------------------------------------------------------- main menu and level lifecycle

// "EDITOR HAUPTMENUE" until "BEENDEN"; returns with no level open. A recovery
// copy left by an earlier run is offered first. A quit request (a closed
// window) with a changed level writes it to a rescue file first; so does
// platform::rescue() while the editor runs.
// Datei: a level file (a whole path) opened first and saved back there; one
// that cannot be read gets the failure box and Edit returns at once.
void Edit(const std::string& Datei = "");
// Where the open level is saved: a whole path (the file it was opened from),
// a name in the data directory, or "" for its Name there. A new or loaded
// level and a new name clear it.
extern std::string Level_Datei;
void New_Level();
void Load_Level();
// Writes the open level to Level_Datei, else under its Name (asking before
// overwriting). A file it cannot write sends the save into the data directory
// under the file's name, and says so. A name that is not a plain file name,
// or a failed write, gives a message box and keeps the level and
// Level_Geaendert.
void Save_Level();
void Change_Level_Name();
// "Donnersta, 15.6.1995 12:0 Uhr": the present date and time.
std::string DateString();
// Writes a changed open level to a new file "rettNNNN.lvl" that exists nowhere
// yet (claimed before it is written, so that no other run takes the name);
// returns its name, or "" when nothing was written: nothing to rescue (Failure
// empty), or the write failed (Failure names where and why).
std::string Rescue_Level(std::string& Failure);
// "JA" (IdJa) or "NEIN" to the question Titel.
constexpr Word IdJa = 1;
Word Ask(const std::string& Titel);

// ---------------------------------------------------------------- recovery copy

// While Edit() runs, an open level with changes no save holds is written to
// the run's own copy (Recovery_Copy(), "tak-edit-N.wdh", N the number the run
// holds in the lock file RecoveryLock) in the data directory RecoveryDelayMs
// after the first change the copy lacks (edit_recovery.cpp). Saving, a new or
// loaded level, leaving the editor and a rescue file written on a quit remove
// it. No editor touches a copy of another that still runs.
extern const std::string RecoveryPattern;
extern const std::string RecoveryOwnerPattern;
extern const std::string RecoveryLock;
constexpr uint64_t RecoveryDelayMs = 30000;
// The open level changed.
void Note_Change();
// The open level's copy is not needed any more.
void Remove_Recovery();
// Edit()'s session: changes are followed, the rescue procedure is installed and
// the run claims its number (none while the data directory cannot be written).
void Begin_Recovery();
void End_Recovery();
// The name of this run's copy; "" when it writes none.
std::string Recovery_Copy();
// The copies of editors that have ended, newest first, each once: the first
// taken ("JA") becomes the open, changed level and this run's copy, to be saved
// where the level it copies was (a copy of a file outside the data directory
// names that file in its owner file, RecoveryOwnerPattern with the copy's N);
// one not taken, damaged, or found after a level was taken becomes a new rescue
// file "rettNNNN.lvl", said in a box. With Datei (a whole path) only copies of
// that file are offered; the others stay. True when a copy was taken.
bool Offer_Recovery(const std::string& Datei = "");

// ---------------------------------------------------------------- editing loop

// The editor of the open level, until "ENDE" in either mode's menu.
void Edit_Level();
// The Nr-th layer of the list (from 1), nil when there is none.
PEbene Nth_Ebene(Integer Nr);
// The cursor cell of layer E: (XGlobal div GranX + XLokal, YGlobal div GranY + YLokal).
Longint Cursor_Column(const TEbene& E);
Longint Cursor_Row(const TEbene& E);
// Copies the block LBer of layer E to (c, r) cell by cell, column by column,
// reading cells already written; cells outside the map are skipped.
void Copy_Block(TEbene& E, Longint c, Longint r);
// Pastes the tile block PBer into layer E with its corner (XS, YS) at (c, r).
void Paste_Pattern(TEbene& E, Longint c, Longint r);

// ---------------------------------------------------------------- views

// The pattern-mode view straight onto the visible screen (not cleared first);
// platforms are placed on their paths by their counters.
void ReDraw();
// The creature-mode view: composed in the scratch screen with a 16-pixel
// margin, its 288 x 160 pixels copied to the top left of the visible screen.
void ReDrawMaus();
// A one-pixel outline in colour HeFa between two corners in any order, into
// V_Base_Screen, clipped to 320 x 200. (Not the menus' framed box.)
void DrawFrame(Integer X, Integer Y, Integer XE, Integer YE);
// The tile picker for the selected layer's tile set: sets Patter, and PBer
// after a marking.
void ChoosePatt();

// ---------------------------------------------------------------- layer and tile set dialogs

// Reads the 61440 tiles of tile set file Name (a plain name, through Assign)
// into Grafik. False, with Grafik untouched and the reason in Why, when the
// file is missing, not plain, unreadable or shorter than 61440 bytes.
bool Read_Pattern_File(const std::string& Name, Byte* Grafik, std::string& Why);
void New_Pattern();
void Change_Pattern(PPGrafik Was);
void New_Ebene();
void Change_Ebene(PEbene Was);
Word Set_Ebenen_Flags(Word Flags);

// ---------------------------------------------------------------- entity dialogs

void Change_Sign(PSign Was);
void Change_Wesen(PWesen Was);
void Change_Held();
void Change_Plat(PPlat Was);
void New_Sign();
void New_Wesen();
void New_Plat();

}  // namespace Tak_Edit
