/*
 * Finds a named member in an archive's directory and reads its bytes in sequence. Cnt_Name and
 * Cnt_Plus choose the archive file and the offset at which the archive begins in it; Cnt_Init
 * clears both, so they are set after it and before a lookup. A lookup leaves the member's start in
 * Cnt_Pos, Cnt_Open seeks there, and Cnt_BlockRead goes on from that position until Cnt_Close.
 */
#include "gfx/cnt.h"

#include <algorithm>
#include <vector>

std::string Cnt_Name;
Longint Cnt_Plus = 0;
Longint Cnt_Pos = 0;
bool Cnt_Offen = false;

namespace {

constexpr int64_t kCountPosition = 32;
constexpr size_t kMaxNameLength = 12;

platform::File Cnt_D;

std::string UpperCase(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

// A name longer than its 12 characters is damaged and left empty.
FatEntry ParseEntry(const Byte* e) {
    FatEntry entry;
    if (e[0] <= kMaxNameLength) entry.Name.assign(reinterpret_cast<const char*>(e + 1), e[0]);
    entry.Laenge = LeLongint(e + 13);
    entry.Von = LeLongint(e + 17);
    entry.Bis = LeLongint(e + 21);
    return entry;
}

// The directory entries that lie wholly inside the file.
std::vector<Byte> ReadDirectory(platform::File& file) {
    const int64_t count_position = int64_t{Cnt_Plus} + kCountPosition;
    Byte count_bytes[2];
    if (!file.seek(count_position) || file.read(count_bytes, sizeof count_bytes) != sizeof count_bytes) return {};
    const int64_t left = file.size() - count_position - int64_t{sizeof count_bytes};
    std::vector<Byte> entries(size_t(std::min<int64_t>(LeWord(count_bytes) * FatEntrySize, left)));
    // Only whole entries are kept: a count of 3 asks for 75 bytes, but with 60 left in the file
    // two entries, 50 bytes, remain.
    entries.resize(file.read(entries.data(), entries.size()) / FatEntrySize * FatEntrySize);
    return entries;
}

}  // namespace

bool Cnt_FileExists(const std::string& Name) {
    if (Cnt_Name.empty() || Name.empty()) return false;
    const std::string wanted = UpperCase(Name);
    platform::File file;
    if (!file.open_read(Cnt_Name)) platform::run_error(2, Cnt_Name);
    const std::vector<Byte> entries = ReadDirectory(file);
    for (size_t at = 0; at < entries.size(); at += FatEntrySize) {
        const FatEntry entry = ParseEntry(&entries[at]);
        // Only the wanted name was upper-cased, so a stored name has to be in capitals to match;
        // of duplicates the first wins.
        if (entry.Name != wanted) continue;
        Cnt_Pos = entry.Von;
        return true;
    }
    return false;
}

bool Cnt_Open(const std::string& Name) {
    if (!Cnt_FileExists(Name)) {
        Cnt_Offen = false;
        platform::halt(255);
    }
    Cnt_D.close();
    if (!Cnt_D.open_read(Cnt_Name)) platform::run_error(2, Cnt_Name);
    // A member said to start outside the file reads nothing.
    const int64_t start = int64_t{Cnt_Plus} + Cnt_Pos;
    const int64_t end = Cnt_D.size();
    Cnt_D.seek(start >= 0 && start <= end ? start : end);
    Cnt_Offen = true;
    return true;
}

// Continues where the last read stopped. The entry's Laenge and Bis are not consulted, so the
// caller decides how much belongs to the member.
bool Cnt_BlockRead(void* P, Word Anzahl) { return Cnt_Offen && Cnt_D.read(P, Anzahl) == Anzahl; }

bool Cnt_Close() {
    if (!Cnt_Offen) return false;
    Cnt_Offen = false;
    Cnt_D.close();
    return true;
}

void Cnt_Init() {
    platform::console_startup_line("CNT Version 1.0");
    Cnt_D.close();
    Cnt_Name.clear();
    Cnt_Offen = false;
    Cnt_Pos = 0;
    Cnt_Plus = 0;
}
