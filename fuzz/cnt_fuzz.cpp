// Container files: lookups, opening and reading members, and cels loaded
// from the container.
#include <algorithm>
#include <vector>

#include "fuzz/asset_fuzz_support.h"

namespace {

constexpr size_t kDirectory = 34;

// The names of the first directory entries as the input stores them.
std::vector<std::string> StoredNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    // An entry counts only if it lies wholly inside the input, so a short input yields no names;
    // its first byte is the length, cut to 12, so 200 gives 12 characters.
    for (size_t e = kDirectory; e + FatEntrySize <= size && names.size() < 3; e += FatEntrySize)
        names.emplace_back(reinterpret_cast<const char*>(data + e + 1), std::min<size_t>(data[e], 12));
    return names;
}

void ReadMember(const std::string& name) {
    if (!Cnt_FileExists(name)) return;
    Cnt_Open(name);
    uint8_t buffer[1024];
    // The largest read equals the buffer's size; each read overwrites the buffer from its start.
    for (Word n : {Word(16), Word(1), Word(1024)}) Cnt_BlockRead(buffer, n);
    Cnt_Close();
}

void LoadCel(const std::string& name) {
    TCel cel = NewCelHeader();
    AFS_Load_Cel(name, cel);
    // The image goes first, as its pointer is reached through the header.
    VMM_FreeMem(cel->Image);
    DisposeCelHeader(cel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InitModules();
    Cnt_Name = fuzz::WriteInput("f.cnt", data, size);
    Afs_Cnt_Name = "f.cnt";
    std::vector<std::string> names = StoredNames(data, size);
    // Fixed names keep the lookups running when the input stores none.
    names.insert(names.end(), {"STEIN.CEL", "held.cel", ""});
    // At most six names, each tried under both offsets.
    for (Longint plus : {0, 3}) {
        Cnt_Plus = plus;
        for (const std::string& name : names) {
            ReadMember(name);
            LoadCel(name);
        }
    }
    return 0;
}
