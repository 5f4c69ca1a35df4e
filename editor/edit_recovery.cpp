// What survives when the editor ends without a save: the recovery copy, written
// while the editor waits once a change is RecoveryDelayMs old, and the rescue
// file written on a quit.
//
// Every running editor holds a number N, a lock on byte N of RecoveryLock in
// the data directory, and writes its copy to "tak-edit-N.wdh". A copy whose
// number nobody holds is one of an editor that has ended: the next editor
// claims the number while it offers the copy, so no two offer the same one.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "editor/tak_edit.h"
#include "gfx/afs.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "platform/slot_lock.h"
#include "ui/tak_menu.h"

namespace Tak_Edit {

// Not a level's ".lvl", so no level chooser lists it; "-" is a character the
// name box does not take, so no level typed in the editor is named so.
const std::string RecoveryPattern = "tak-edit-*.wdh";
const std::string RecoveryOwnerPattern = "tak-edit-*.wdd";
const std::string RecoveryLock = "tak-edit.lck";

namespace {

const std::string CopyStem = "tak-edit-";
const std::string CopyExt = ".wdh";
const std::string OwnerExt = ".wdd";

bool Following = false;  // Edit() runs
bool Armed = false;      // the timed procedure will write the copy
bool Owned = false;      // the copy under OwnSlot is the open level's
platform::SlotLocks Locks;
uint32_t OwnSlot = 0;  // 0: this run writes no copy (no lock file)

bool Level_Unsaved() { return Level_Da && Level_Geaendert; }

std::string Whole_Path(const std::string& Name) {
    std::error_code Ignored;
    return std::filesystem::absolute(Assign(Name), Ignored).string();
}

std::string Copy_Name(uint32_t Slot) { return CopyStem + std::to_string(Slot) + CopyExt; }

// Beside a copy: the file outside the data directory its level came from.
std::string Owner_Name(uint32_t Slot) { return CopyStem + std::to_string(Slot) + OwnerExt; }

// The number in a copy's name; 0 for any other name.
uint32_t Copy_Slot(const std::string& Name) {
    if (Name.size() <= CopyStem.size() + CopyExt.size() || Name.size() > CopyStem.size() + CopyExt.size() + 4)
        return 0;
    const std::string Digits = Name.substr(CopyStem.size(), Name.size() - CopyStem.size() - CopyExt.size());
    if (!platform::all_digits(Digits) || Digits[0] == '0') return 0;
    const uint32_t Slot = uint32_t(std::stoul(Digits));
    return Copy_Name(Slot) == Name ? Slot : 0;
}

// The file outside the data directory copy Slot belongs to; "" for a level of
// the data directory, saved under its own name.
std::string Copy_Owner(uint32_t Slot) {
    std::string Why;
    return platform::read_whole_file(Assign(Owner_Name(Slot)), 4096, Why).value_or("");
}

// This run's copy names the file the open level is saved to when that lies outside.
void Note_Copy_Owner() {
    const std::string Owner = Owner_Name(OwnSlot);
    if (Level_Datei.empty() || Level_Datei[0] != '/')
        platform::erase_file(Assign(Owner));
    else if (!platform::write_whole_file(Assign(Owner), Level_Datei.data(), Level_Datei.size()))
        std::fprintf(stderr, "Wiederherstellungskopie: %s nicht geschrieben.\n", Whole_Path(Owner).c_str());
}

void Erase_Copy(uint32_t Slot) {
    platform::erase_file(Assign(Copy_Name(Slot)));
    platform::erase_file(Assign(Owner_Name(Slot)));
}

// The timed procedure: the open level, while it has changes no save holds.
// It stays changed; a failed write is tried again after the next change.
void Write_Recovery() {
    Armed = false;
    if (!Level_Unsaved() || OwnSlot == 0) return;
    const LevelWriteResult Written = Write_Level(Copy_Name(OwnSlot));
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
// then holds what the recovery copy held. False when it could not be written.
bool Rescue_On_Exit() {
    if (!Level_Unsaved()) return true;
    std::string Failure;
    const std::string Name = Rescue_Level(Failure);
    if (Name.empty()) {
        std::fprintf(stderr, "Geänderter Level konnte nicht gesichert werden: %s\n", Failure.c_str());
        return false;
    }
    platform::console_writeln("Ge\x84nderter Level gesichert in " + Whole_Path(Name));
    Remove_Recovery();
    return true;
}

// ---------------------------------------------------------------- copies of ended editors

struct Copy {
    std::string Name;
    uint32_t Slot;
    std::filesystem::file_time_type Written;
    std::string Owner;  // Copy_Owner
};

// The copies whose editors have ended, each claimed, newest first. With Datei
// only the copies of that file; a claim on any other is given back at once.
std::vector<Copy> Claim_Ended_Copies(const std::string& Datei) {
    std::vector<Copy> Copies;
    for (const std::string& Name : platform::find_files(VMM_Dir + RecoveryPattern)) {
        const uint32_t Slot = Copy_Slot(Name);
        std::error_code Missing;
        const auto Written = std::filesystem::last_write_time(Assign(Name), Missing);
        if (Slot == 0 || Missing || (Slot != OwnSlot && !Locks.claim(Slot))) continue;
        std::string Owner = Copy_Owner(Slot);
        if (Datei.empty() || Owner == Datei)
            Copies.push_back({Name, Slot, Written, std::move(Owner)});
        else if (Slot != OwnSlot)
            Locks.release(Slot);
    }
    std::stable_sort(Copies.begin(), Copies.end(), [](const Copy& A, const Copy& B) { return A.Written > B.Written; });
    return Copies;
}

// A copy not taken becomes a rescue file of its own, said in a box.
void Keep_As_Rescue(const Copy& C) {
    const std::string Name = platform::claim_free_name(VMM_Dir, "rett", ".lvl");
    if (Name.empty() || !platform::rename_file(Assign(C.Name), Assign(Name))) {
        if (!Name.empty()) platform::erase_file(Assign(Name));
        std::fprintf(stderr, "Wiederherstellungskopie %s bleibt, wie sie ist: %s\n", Whole_Path(C.Name).c_str(),
                     platform::error_meaning(platform::dos_error_code()));
        return;
    }
    platform::erase_file(Assign(Owner_Name(C.Slot)));
    platform::console_writeln("Wiederherstellungskopie" + (C.Owner.empty() ? "" : " von " + C.Owner) +
                              " gesichert in " + Whole_Path(Name));
    OutBoxKey("HINWEIS:", "KOPIE GESICHERT IN " + Name);
}

// The copy as the open, changed level, to be saved where its level came
// from (true), or kept as a rescue file.
bool Offer_Copy(const Copy& C) {
    const LevelReadResult Read = Read_Level_For_Editor(C.Name);
    if (!Read.ok) {
        FailureBox("NACHRICHT:", Read.note, Read.message);
        Keep_As_Rescue(C);
        return false;
    }
    if (!C.Owner.empty()) platform::console_writeln("Wiederherstellungskopie von " + C.Owner);
    // The box holds 20 characters of the name beside its text.
    const std::string Named = C.Owner.empty() ? Level->Name : std::filesystem::path(C.Owner).filename().string();
    OutBoxKey("HINWEIS:", "UNGESPEICHERTER LEVEL GEFUNDEN: " + Named.substr(0, 20));
    if (Ask("WIEDERHERSTELLEN?") != IdJa) {
        Kill_Level();
        Keep_As_Rescue(C);
        return false;
    }
    Level_Geaendert = true;
    Level_Datei = C.Owner;
    if (!C.Owner.empty()) Read_Beside(C.Owner);
    if (OwnSlot == 0) return true;  // nothing is written here: the copy stays for the next start
    OwnSlot = C.Slot;  // its number is this run's now, and the copy the open level's
    Owned = true;
    return true;
}

}  // namespace

void Note_Change() {
    if (!Following || Armed) return;
    Armed = true;
    platform::set_timed_procedure(Write_Recovery, platform::ticks_ms() + RecoveryDelayMs);
}

void Remove_Recovery() {
    Disarm();
    if (Owned) Erase_Copy(OwnSlot);
    Owned = false;
}

void Begin_Recovery() {
    Following = true;
    Armed = Owned = false;
    // A number whose copy is left is not taken: that copy may belong to a file
    // this run does not offer it for.
    const auto No_Copy = [](uint32_t Slot) { return !FileExists(Copy_Name(Slot)); };
    OwnSlot = VMM_Read_Only_Reason().empty() && Locks.open(Assign(RecoveryLock)) ? Locks.claim_free(No_Copy) : 0;
    platform::set_rescue_procedure(Rescue_On_Exit);
    platform::set_unsaved_check(Level_Unsaved);
}

void End_Recovery() {
    if (Following) {
        platform::set_rescue_procedure(nullptr);
        platform::set_unsaved_check(nullptr);
    }
    Disarm();
    Locks.close();
    Following = Owned = false;
    OwnSlot = 0;
}

std::string Recovery_Copy() { return OwnSlot == 0 ? "" : Copy_Name(OwnSlot); }

bool Offer_Recovery(const std::string& Datei) {
    const uint32_t Started = OwnSlot;
    const std::vector<Copy> Copies = Claim_Ended_Copies(Datei);
    bool Taken = false;
    for (const Copy& C : Copies) {
        if (Level_Da)
            Keep_As_Rescue(C);  // one level is open already
        else
            Taken = Offer_Copy(C);
    }
    for (const Copy& C : Copies)
        if (C.Slot != OwnSlot) Locks.release(C.Slot);
    if (Started != OwnSlot) Locks.release(Started);
    return Taken;
}

}  // namespace Tak_Edit
