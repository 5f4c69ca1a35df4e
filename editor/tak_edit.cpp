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
#include "ui/tak_texte.h"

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
std::string Level_Datei;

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
    Level_Datei.clear();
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

bool IsWholePath(const std::string& Name) { return !Name.empty() && Name[0] == '/'; }

bool Exists(const std::string& Target) {
    if (!IsWholePath(Target)) return FileExists(Target);
    std::error_code Ignored;
    return std::filesystem::is_regular_file(Target, Ignored);
}

// False, with the box, while nothing can be written in the data directory.
bool DataDirWritable(const std::string& Name) {
    if (VMM_Read_Only_Reason().empty()) return true;
    FailureBox("NACHRICHT:", "DATENVERZEICHNIS NICHT BESCHREIBBAR.",
               "Level " + Name + " nicht gespeichert: das Datenverzeichnis ist nicht beschreibbar (" +
                   VMM_Read_Only_Reason() + ").");
    return false;
}

// Writes the open level to Target (a whole path or a name in the data
// directory), asking before overwriting.
Saved WriteTo(const std::string& Target) {
    if (!IsWholePath(Target) && !DataDirWritable(Target)) return Saved::Failed;
    if (Exists(Target) && Ask("DATEI UEBERSCHREIBEN?") != IdJa) return Saved::Cancelled;
    const LevelWriteResult written = Write_Level(Target);
    if (written.ok) {
        Remove_Recovery();
        return Saved::Yes;
    }
    FailureBox("NACHRICHT:", written.note, written.message);
    return Saved::Failed;
}

// A name a level may be saved under in the data directory: plain, and none
// of the recovery copies' files (in any case).
bool SavableName(const std::string& Name) {
    if (platform::is_plain_name(Name) && !platform::wildcard_match(RecoveryPattern, Name) &&
        !platform::wildcard_match(RecoveryOwnerPattern, Name) && !platform::wildcard_match(RecoveryLock, Name))
        return true;
    OutBoxKey("NACHRICHT:", "LEVELNAME IST KEIN GUELTIGER DATEINAME.");
    return false;
}

// The file the level came from cannot be written: the save goes into the data
// directory under the file's name, where later saves follow.
Saved SaveBesideData() {
    const std::string Name = std::filesystem::path(Level_Datei).filename().string();
    if (!SavableName(Name)) return Saved::Failed;
    const Saved Done = WriteTo(Name);
    if (Done != Saved::Yes) return Done;
    std::error_code Ignored;
    const std::string Where = std::filesystem::absolute(Assign(Name), Ignored).string();
    const std::string Story = Tak_Texte::NichtBeschreibbarStory(Level_Datei, Where);
    Level_Datei = Name;
    FailureBox("HINWEIS:", Tak_Texte::NichtBeschreibbar, Story);
    return Saved::Yes;
}

Saved SaveOpenLevel() {
    if (IsWholePath(Level_Datei)) return platform::can_replace(Level_Datei) ? WriteTo(Level_Datei) : SaveBesideData();
    const std::string Name = Level_Datei.empty() ? Level->Name : Level_Datei;
    return SavableName(Name) ? WriteTo(Name) : Saved::Failed;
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
    Level_Datei.clear();
    Read_Beside("");
    return true;
}

// The level file named on the command line as the open level, saved back
// there; false (after the failure box) when it cannot be read.
bool Open_File(const std::string& Datei) {
    Read_Beside(Datei);
    const LevelReadResult read = Read_Level_For_Editor(Datei);
    if (!read.ok) {
        Read_Beside("");
        FailureBox("NACHRICHT:", read.note, read.message);
        return false;
    }
    Level_Datei = Datei;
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
        case IdName:
            L.Name = InBox("NAME?", CFileValidate, FileNameChars);
            Level_Datei.clear();
            break;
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

void Edit(const std::string& Datei) {
    Release_Held();  // a hero left from a game belongs to no level of the editor
    Level_Da = false;
    Level_Geaendert = false;
    const std::unique_ptr<TMenu, void (*)(PMenu)> HMen(MainMenu(), KillMenu);
    const Session Running;
    try {
        // A copy of the file an earlier run left comes before the file.
        if (!Offer_Recovery(Datei) && !Datei.empty() && !Open_File(Datei)) return;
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
    Level_Datei.clear();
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
