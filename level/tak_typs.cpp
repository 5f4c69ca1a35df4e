/*
 * Creates and frees the level records, writes the log book and sets the chunk identifiers. Records
 * are ordinary C++ objects, but the heap budget is charged with their size in the level file, so
 * what NewRecord made has to go back through DisposeRecord.
 */
#include "level/tak_typs.h"

#include <cstdio>
#include <filesystem>

#include "gfx/ags.h"
#include "memory/vmm.h"
#include "platform/platform.h"

Word CPatternChunk = 1;
Word CEbenenChunk = 2;
Word CSignChunk = 3;
Word CPlatChunk = 4;
Word CHeldChunk = 5;
Word CWesenChunk = 6;

namespace {

const std::string LogBookName = "logbuch.dat";
const std::string LineEnd = "\r\n";
constexpr Word ScratchScreenBytes = 64000;
constexpr int HeapOverflow = 203;

}  // namespace

std::string LogLine(int32_t FreeHeap, const std::string& Was) {
    char number[16];
    // A 32-bit number takes at most 11 characters with its sign, so 16 bytes are enough.
    std::snprintf(number, sizeof number, "%10ld", static_cast<long>(FreeHeap));
    return "Mem " + std::string(number) + ": " + Was;
}

void Log(const std::string& Was) {
    const std::string line = LogLine(platform::mem_avail(), Was) + LineEnd;
    const std::string path = Assign(LogBookName);
    platform::File book;
    if (!book.open_append(path)) return;
    const int64_t before = book.size();
    const bool written = book.write(line.data(), line.size()) == line.size();
    // The close stands first so that it also runs after a short write; the file must be closed
    // before it is cut back or erased below.
    if (book.close() && written) return;
    // A line that did not reach the disk whole is taken out again; a log
    // book this line would have begun goes again.
    std::error_code ignored;
    if (before > 0)
        std::filesystem::resize_file(path, uintmax_t(before), ignored);
    else
        platform::erase_file(path);
}

template <class T> T* NewRecord() {
    // RecordSize is 0 for a type without its own entry, so such a type does not compile.
    static_assert(RecordSize<T> > 0);
    if (!platform::heap_take(RecordSize<T>)) platform::run_error(HeapOverflow);
    return new T{};
}

template <class T> void DisposeRecord(T*& Record) {
    if (Record == nullptr) return;
    delete Record;
    Record = nullptr;
    platform::heap_give(RecordSize<T>);
}

#define LEVEL_RECORD(T)         \
    template T* NewRecord<T>(); \
    template void DisposeRecord<T>(T*&);
LEVEL_RECORD(TLevel)
LEVEL_RECORD(TPGrafik)
LEVEL_RECORD(TEbene)
LEVEL_RECORD(TSign)
LEVEL_RECORD(TPlat)
LEVEL_RECORD(TWesen)
LEVEL_RECORD(THeld)
#undef LEVEL_RECORD

void Tak_Typs_Init() {
    Log("Hole Schmierbildschirm (Types).");
    VMM_GetMem(PSchmier, ScratchScreenBytes);
    Log("Geholt.");
    CPatternChunk = 1;
    CEbenenChunk = 2;
    CSignChunk = 3;
    CPlatChunk = 4;
    CHeldChunk = 5;
    CWesenChunk = 6;
}
