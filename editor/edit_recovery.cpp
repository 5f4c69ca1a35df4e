// What survives when the editor ends without a save: the recovery copy, written
// while the editor waits once a change is RecoveryDelayMs old, and the rescue
// file written on a quit.
#include <cstdio>
#include <filesystem>

#include "editor/tak_edit.h"
#include "gfx/afs.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "ui/tak_menu.h"

namespace Tak_Edit {

// Not a level's ".lvl", so no level chooser lists it; "-" is a character the
// name box does not take, so no level typed in the editor is named so.
const std::string RecoveryName = "tak-edit.wdh";
const std::string RecoveryOwner = "tak-edit.wdd";

namespace {

bool Following = false;  // Edit() runs
bool Armed = false;      // the timed procedure will write the copy
bool Owned = false;      // the copy on disk is the open level's (written or taken by this run)

bool Level_Unsaved() { return Level_Da && Level_Geaendert; }

std::string Whole_Path(const std::string& Name) {
    std::error_code Ignored;
    return std::filesystem::absolute(Assign(Name), Ignored).string();
}

// The file outside the data directory the copy belongs to; "" for a level of
// the data directory, saved under its own name.
std::string Copy_Owner() {
    std::string Why;
    return platform::read_whole_file(Assign(RecoveryOwner), 4096, Why).value_or("");
}

// The copy names the file the open level is saved to when that lies outside.
void Note_Copy_Owner() {
    if (Level_Datei.empty() || Level_Datei[0] != '/')
        platform::erase_file(Assign(RecoveryOwner));
    else if (!platform::write_whole_file(Assign(RecoveryOwner), Level_Datei.data(), Level_Datei.size()))
        std::fprintf(stderr, "Wiederherstellungskopie: %s nicht geschrieben.\n", Whole_Path(RecoveryOwner).c_str());
}

// A copy this run has not taken (declined or damaged) goes to a new rescue
// file before the open level's copy replaces it. False when it stays in the way.
bool Keep_Older_Copy() {
    if (Owned || !FileExists(RecoveryName)) return true;
    const std::string Owner = Copy_Owner();
    const std::string Name = platform::first_free_name(VMM_Dir, "rett", ".lvl");
    if (Name.empty() || !platform::rename_file(Assign(RecoveryName), Assign(Name))) {
        std::fprintf(stderr, "Ältere Wiederherstellungskopie %s nicht gesichert: sie bleibt, wie sie ist.\n",
                     Whole_Path(RecoveryName).c_str());
        return false;
    }
    platform::console_writeln("\x8Eltere Wiederherstellungskopie" + (Owner.empty() ? "" : " von " + Owner) +
                              " gesichert in " + Whole_Path(Name));
    return true;
}

// The timed procedure: the open level, while it has changes no save holds.
// It stays changed; a failed write is tried again after the next change.
void Write_Recovery() {
    Armed = false;
    if (!Level_Unsaved() || !Keep_Older_Copy()) return;
    const LevelWriteResult Written = Write_Level(RecoveryName);
    Level_Geaendert = true;
    if (Written.ok) {
        Owned = true;
        Note_Copy_Owner();
    } else
        std::fprintf(stderr, "Wiederherstellungskopie nicht geschrieben: %s\n", Written.message.c_str());
}

void Disarm() {
    if (Armed) platform::set_timed_procedure(nullptr, 0);
    Armed = false;
}

// On the way out of the program a changed level goes to a rescue file, which
// then holds what the recovery copy held.
void Rescue_On_Exit() {
    if (!Level_Unsaved()) return;
    const std::string Name = Rescue_Level();
    if (Name.empty()) {
        std::fprintf(stderr, "Geänderter Level konnte nicht gesichert werden.\n");
        return;
    }
    platform::console_writeln("Ge\x84nderter Level gesichert in " + Whole_Path(Name));
    Remove_Recovery();
}

}  // namespace

void Note_Change() {
    if (!Following || Armed) return;
    Armed = true;
    platform::set_timed_procedure(Write_Recovery, platform::ticks_ms() + RecoveryDelayMs);
}

void Remove_Recovery() {
    Disarm();
    if (Owned) {
        platform::erase_file(Assign(RecoveryName));
        platform::erase_file(Assign(RecoveryOwner));
    }
    Owned = false;
}

void Begin_Recovery() {
    Following = true;
    Armed = Owned = false;
    platform::set_rescue_procedure(Rescue_On_Exit);
    platform::set_unsaved_check(Level_Unsaved);
}

void End_Recovery() {
    if (Following) {
        platform::set_rescue_procedure(nullptr);
        platform::set_unsaved_check(nullptr);
    }
    Disarm();
    Following = Owned = false;
}

bool Offer_Recovery(const std::string& Datei) {
    if (!FileExists(RecoveryName)) return false;
    const std::string Owner = Copy_Owner();
    if (!Datei.empty() && Owner != Datei) return false;
    const LevelReadResult Read = Read_Level_For_Editor(RecoveryName);
    if (!Read.ok) {
        FailureBox("NACHRICHT:", Read.note, Read.message);
        return false;
    }
    if (!Owner.empty()) platform::console_writeln("Wiederherstellungskopie von " + Owner);
    // The box holds 20 characters of the name beside its text.
    const std::string Named = Owner.empty() ? Level->Name : std::filesystem::path(Owner).filename().string();
    OutBoxKey("HINWEIS:", "UNGESPEICHERTER LEVEL GEFUNDEN: " + Named.substr(0, 20));
    if (Ask("WIEDERHERSTELLEN?") != IdJa) {
        Kill_Level();
        return false;
    }
    Level_Geaendert = true;
    Owned = true;
    Level_Datei = Owner;
    if (!Owner.empty()) Read_Beside(Owner);
    return true;
}

}  // namespace Tak_Edit
