/*
 * Reveals a full screen row by row out of an off-screen buffer. SwapIn points V_Base_Screen at
 * that buffer while the picture loads and back at the screen before the wipe starts; SwapOut wipes
 * from a buffer nothing was loaded into.
 */
#include "tools/auftakt/vorhang.h"

#include <algorithm>
#include <memory>

#include "tools/auftakt/vga.h"

PVirtual Virtual = nullptr;

namespace {

constexpr int kRunTimeHeapOverflow = 203;

// Virtual for the length of one wipe, counted against the heap.
class VirtualBuffer {
public:
    VirtualBuffer() : buffer_(std::make_unique<TVirtual>()) {
        // Only books the size against the heap's budget; the memory itself comes from make_unique.
        if (!platform::heap_take(sizeof(TVirtual))) platform::run_error(kRunTimeHeapOverflow);
        Virtual = buffer_.get();
    }
    ~VirtualBuffer() {
        Virtual = nullptr;
        platform::heap_give(sizeof(TVirtual));
    }
    VirtualBuffer(const VirtualBuffer&) = delete;
    VirtualBuffer& operator=(const VirtualBuffer&) = delete;

private:
    std::unique_ptr<TVirtual> buffer_;
};

void CopyRow(const TVirtual& Quelle, int row) {
    std::copy(Quelle[size_t(row)].begin(), Quelle[size_t(row)].end(),
              platform::screen() + row * platform::kScreenWidth);
}

void Wische(const TVirtual& Quelle) {
    for (int I = 0; I < WischSchritte; ++I) {
        WischSchritt(Quelle, I);
        platform::delay(WischPauseMs);
    }
}

}  // namespace

// I = 0 copies rows 0 and 199, I = 99 rows 198 and 1, so the 100 steps cover each of the 200 rows
// once.
void WischSchritt(const TVirtual& Quelle, int I) {
    CopyRow(Quelle, 2 * I);
    CopyRow(Quelle, platform::kScreenHeight - 1 - 2 * I);
}

void SwapIn(const std::string& Name) {
    VirtualBuffer buffer;
    V_Base_Screen = Virtual->front().data();
    VLoadBitMap(Name);
    V_Base_Screen = platform::screen();
    Wische(*Virtual);
}

void SwapOut() {
    VirtualBuffer buffer;  // zero-filled
    Wische(*Virtual);
}

void Vorhang_Init() { Virtual = nullptr; }
