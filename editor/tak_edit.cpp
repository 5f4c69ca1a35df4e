// The editor's main menu, the life of the open level and the module state.
#include "editor/tak_edit.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "editor/edit_undo.h"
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
    End_Recovery();
}

PEbene Nth_Ebene(Integer Nr) { return Nth(Ebenen_List_Anfang, Ebenen_List_Ende, Nr); }

namespace {

constexpr Word IdNeuerLevel = 1, IdLevelLaden = 2, IdLevelSpeichern = 3, IdLevelEditieren = 4, IdLevelnameAendern = 5,
               IdBeenden = 6;
constexpr Word IdName = 1, IdErsteller = 2, IdDatum = 3, IdKommentar = 4, IdDX = 5, IdDY = 6, IdFertig = 7;
constexpr Byte FileNameChars = 12;

const std::array<std::string, 7> Tage = {"Sonntag",   "Montag",  "Dienstag", "Mittwoch",
                                         "Donnersta", "Freitag", "Samstag"};

PMenu MainMenu() {
    return NewMenu(
        "EDITOR HAUPTMENUE",
        NewMenuItem("NEUER LEVEL", IdNeuerLevel,
                    NewMenuItem("LEVEL LADEN", IdLevelLaden,
                                NewMenuItem("LEVEL SPEICHERN", IdLevelSpeichern,
                                            NewMenuItem("LEVEL EDITIEREN", IdLevelEditieren,
                                                        NewMenuItem("LEVELNAME AENDERN", IdLevelnameAendern,
                                                                    NewMenuItem("BEENDEN", IdBeenden, nullptr)))))));
}

void NoLevelNote() { OutBoxKey("HINWEIS:", "KEIN LEVEL GEOEFFNET."); }

// Asks for a file name until an existing file is named; "*" opens the chooser.
std::string AskExistingFile() {
    for (;;) {
        std::string Name = InBox("DATEI?", CFileValidate, FileNameChars);
        if (Name.find('*') != std::string::npos) Name = FileBox(Name);
        if (FileExists(Name)) return Name;
        NoFileBox("NACHRICHT:", "DATEI EXISTIERT NICHT!", Name);
    }
}

enum class Saved { Yes, Cancelled, Failed };

Saved SaveOpenLevel() {
    const std::string Name = Level->Name;
    // The recovery copies' names (in any case) are no level's.
    if (!platform::is_plain_name(Name) || platform::wildcard_match(RecoveryPattern, Name) ||
        platform::wildcard_match(RecoveryLock, Name)) {
        OutBoxKey("NACHRICHT:", "LEVELNAME IST KEIN GUELTIGER DATEINAME.");
        return Saved::Failed;
    }
    if (!VMM_Read_Only_Reason().empty()) {
        FailureBox("NACHRICHT:", "DATENVERZEICHNIS NICHT BESCHREIBBAR.",
                   "Level " + Name + " nicht gespeichert: das Datenverzeichnis ist nicht beschreibbar (" +
                       VMM_Read_Only_Reason() + ").");
        return Saved::Failed;
    }
    if (FileExists(Name) && Ask("DATEI UEBERSCHREIBEN?") != IdJa) return Saved::Cancelled;
    const LevelWriteResult written = Write_Level(Name);
    if (written.ok) {
        Remove_Recovery();
        return Saved::Yes;
    }
    FailureBox("NACHRICHT:", written.note, written.message);
    return Saved::Failed;
}

// Offers to save a changed level, then releases it. A save that was tried
// and failed keeps the level: false, and the caller does not go on.
bool Discard_Level() {
    if (Level_Da && Level_Geaendert && Ask("ALTEN LEVEL SPEICHERN?") == IdJa && SaveOpenLevel() == Saved::Failed)
        return false;
    if (Level_Da) {
        Undo_Clear();
        Kill_Level();
    }
    Remove_Recovery();
    return true;
}

// The data directory's whole path, without a separator at its end.
std::string Data_Dir_Path() {
    std::error_code Ignored;
    const std::filesystem::path Dir =
        VMM_Dir.empty() ? std::filesystem::current_path(Ignored) : std::filesystem::absolute(VMM_Dir, Ignored);
    std::string Path = Dir.lexically_normal().string();
    if (Path.size() > 1 && Path.back() == '/') Path.pop_back();
    return Path;
}

// One side of the level's size; a size the cell maps cannot hold (dX x dY
// outside 1 to 32767 cells) is refused and the old value kept.
void AskSize(const std::string& Titel, Word& Side, Word Other) {
    const Word Typed = Word(Str2Num(InBox(Titel, CNumValidate, 3)));
    if (LevelSizeValid(Typed, Other))
        Side = Typed;
    else
        OutBoxKey("HINWEIS:", "dX * dY MUSS ZWISCHEN 1 UND 32767 LIEGEN.");
}

PMenu LevelDataMenu() {
    const TLevel& L = *Level;
    return NewMenu(
        "LEVELDATEN:",
        NewMenuItem(
            "Name: " + L.Name, IdName,
            NewMenuItem(
                "Ersteller: " + L.Ersteller, IdErsteller,
                NewMenuItem("Datum: " + L.Datum, IdDatum,
                            NewMenuItem("Kommentar: " + L.Kommentar, IdKommentar,
                                        NewMenuItem("dX: " + Num2Str(L.dX), IdDX,
                                                    NewMenuItem("dY: " + Num2Str(L.dY), IdDY,
                                                                NewMenuItem("-FERTIG-", IdFertig, nullptr))))))));
}

// One choice of the level data dialog; false for "-FERTIG-".
bool ChangeLevelData(Word Id) {
    TLevel& L = *Level;
    switch (Id) {
        case IdName: L.Name = InBox("NAME?", CFileValidate, FileNameChars); break;
        case IdErsteller: L.Ersteller = InBox("ERSTELLER?", CValidate, 20); break;
        case IdDatum: L.Datum = InBox("DATUM?", CNumValidate, 10); break;
        case IdKommentar: L.Kommentar = InBox("KOMMENTAR?", CValidate, 20); break;
        case IdDX: AskSize("dX?", L.dX, L.dY); break;
        case IdDY: AskSize("dY?", L.dY, L.dX); break;
        case IdFertig: return false;
        default: break;
    }
    return true;
}

void LevelDataDialog() {
    while (ChangeLevelData(MenuOnce(LevelDataMenu()))) {
    }
}

// Carries out one choice of the main menu; false for leaving the editor.
bool MainMenuChoice(Word Id) {
    switch (Id) {
        case IdNeuerLevel: New_Level(); break;
        case IdLevelLaden: Load_Level(); break;
        case IdLevelSpeichern: Level_Da ? Save_Level() : NoLevelNote(); break;
        case IdLevelEditieren: Level_Da ? Edit_Level() : NoLevelNote(); break;
        case IdLevelnameAendern: Change_Level_Name(); break;
        case IdBeenden: return !Discard_Level();
        default: break;
    }
    return true;
}

// The editor's run, from its start to its end however it ends.
struct Session {
    Session() { Begin_Recovery(); }
    ~Session() { End_Recovery(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

}  // namespace

Word Ask(const std::string& Titel) {
    return MenuOnce(NewMenu(Titel, NewMenuItem("JA", IdJa, NewMenuItem("NEIN", 2, nullptr))));
}

void Edit() {
    Release_Held();  // a hero left from a game belongs to no level of the editor
    Level_Da = false;
    Level_Geaendert = false;
    const std::unique_ptr<TMenu, void (*)(PMenu)> HMen(MainMenu(), KillMenu);
    const Session Running;
    try {
        Offer_Recovery();
        while (MainMenuChoice(Menu(HMen.get()))) {
        }
    } catch (...) {
        platform::rescue();
        throw;
    }
}

void New_Level() {
    if (!Discard_Level()) return;
    Start_Level(TLevel{"noname.lvl", "Mr. NoName", DateString(), "keiner", 64, 32});
    Level_Da = true;
    Level_Geaendert = true;
    Note_Change();
    LevelDataDialog();
}

void Load_Level() {
    if (!Discard_Level()) return;
    const std::string Name = AskExistingFile();
    const LevelReadResult read = Read_Level_For_Editor(Name);
    if (!read.ok) FailureBox("NACHRICHT:", read.note, read.message);
}

void Save_Level() {
    if (!Level_Da) return NoLevelNote();
    SaveOpenLevel();
}

void Change_Level_Name() {
    if (!Level_Da) return NoLevelNote();
    Level->Name = InBox("NEUER LEVELNAME?", CFileValidate, FileNameChars);
    Note_Change();
}

std::string DateString() {
    const platform::DateTime t = platform::now();
    return Tage[t.day_of_week % 7] + ", " + Num2Str(t.day) + "." + Num2Str(t.month) + "." + Num2Str(t.year) + " " +
           Num2Str(t.hour) + ":" + Num2Str(t.minute) + " Uhr";
}

std::string Rescue_Level(std::string& Failure) {
    Failure.clear();
    if (!Level_Da || !Level_Geaendert) return "";
    const std::string Name = platform::claim_free_name(VMM_Dir, "rett", ".lvl");
    if (Name.empty()) {
        Failure = Data_Dir_Path() + ": " + platform::error_meaning(platform::dos_error_code());
        return "";
    }
    const LevelWriteResult Written = Write_Level(Name);
    if (Written.ok) return Name;
    platform::erase_file(Assign(Name));
    Failure = Written.message;
    return "";
}

Longint Cursor_Column(const TEbene& E) { return XGlobal / std::max<Integer>(E.GranX, 1) + XLokal; }
Longint Cursor_Row(const TEbene& E) { return YGlobal / std::max<Integer>(E.GranY, 1) + YLokal; }

}  // namespace Tak_Edit
