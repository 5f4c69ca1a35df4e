#include "gfx/atv.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr Word HeapGranule = 8;
constexpr Word LargestRoundedSize = 65527;
constexpr int HeapOverflow = 203;

const std::string TitleText = "VEX - LUMA Operating System V1.0";
constexpr size_t TitleLeft = 24;
constexpr size_t TitleRight = 23;

// A file image and the blocks taken from it that are still in use.
struct Image {
    std::unique_ptr<Byte[]> memory;
    size_t size = 0;
    size_t pieces = 0;
    bool released = false;

    bool Holds(const void* P) const {
        const auto at = reinterpret_cast<uintptr_t>(P), start = reinterpret_cast<uintptr_t>(memory.get());
        return at >= start && at < start + size;
    }
};

std::vector<Image> Images;

std::vector<Image>::iterator ImageHolding(const void* P) {
    return std::find_if(Images.begin(), Images.end(), [&](const Image& i) { return i.Holds(P); });
}

void ForgetIfUnused(std::vector<Image>::iterator I) {
    if (I->released && I->pieces == 0) Images.erase(I);
}

}  // namespace

Word RoundedHeapSize(Word Size) {
    while (Size % HeapGranule != 0 && Size < LargestRoundedSize) ++Size;
    return Size;
}

void GetMem(void*& P, Word Size) {
    const Word rounded = RoundedHeapSize(Size);
    if (rounded == 0) {
        P = nullptr;
        return;
    }
    if (!platform::heap_take(rounded)) platform::run_error(HeapOverflow);
    P = ::operator new(rounded);
}

void FreeMem(void*& P, Word Size) {
    if (P == nullptr) return;
    platform::heap_give(RoundedHeapSize(Size));
    if (const auto image = ImageHolding(P); image != Images.end()) {
        --image->pieces;
        ForgetIfUnused(image);
    } else {
        ::operator delete(P);
    }
    P = nullptr;
}

Byte* New_Image(size_t Size) {
    const size_t bytes = std::max<size_t>(Size, 1);
    Images.push_back(Image{std::make_unique_for_overwrite<Byte[]>(bytes), bytes});
    return Images.back().memory.get();
}

void Take_Piece(void*& P, Byte* At, Word Size) {
    const auto image = ImageHolding(At);
    if (!platform::heap_take(RoundedHeapSize(Size))) platform::run_error(HeapOverflow);
    ++image->pieces;
    P = At;
}

void Release_Image(Byte* Image) {
    const auto image = ImageHolding(Image);
    image->released = true;
    ForgetIfUnused(image);
}

TCel NewCelHeader() {
    static_assert(sizeof(PCel) <= CelRecordSize);
    void* block = nullptr;
    GetMem(block, CelRecordSize);
    return new (block) PCel{};
}

void DisposeCelHeader(TCel& Cel) {
    if (Cel == nullptr) return;
    void* block = Cel;
    FreeMem(block, CelRecordSize);
    Cel = nullptr;
}

void ATV_Init() {
    platform::console_colors(platform::LightGray, platform::Black);
    platform::console_clear();
    platform::console_colors(platform::Yellow, platform::Blue);
    platform::console_writeln(std::string(TitleLeft, ' ') + TitleText + std::string(TitleRight, ' '));
    platform::console_colors(platform::LightGray, platform::Black);
    platform::console_writeln();
    platform::console_startup_line("ATV Version 1.0");
}
