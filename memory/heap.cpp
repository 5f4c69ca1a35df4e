/*
 * Counts heap blocks against the platform's budget and lets pieces of one large image serve as
 * such blocks. GetMem and Take_Piece charge a rounded size and FreeMem gives the same rounding
 * back, so a block must be freed with the Size it was taken with. FreeMem tells the two kinds
 * apart by address: a pointer inside a registered image is struck off its list, any other goes to
 * operator delete. An image's memory goes once it is released and its last piece is returned,
 * whichever comes later.
 */
#include "memory/heap.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(HEAP_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr Word HeapGranule = 8;
constexpr Word LargestRoundedSize = 65527;
constexpr int HeapOverflow = 203;

// Under AddressSanitizer the bytes of a given-up file image outside its
// blocks are unaddressable, as the space between separate blocks would be.
void Poison([[maybe_unused]] const Byte* At, [[maybe_unused]] size_t Size) {
#if defined(HEAP_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(At, Size);
#endif
}

void Unpoison([[maybe_unused]] const Byte* At, [[maybe_unused]] size_t Size) {
#if defined(HEAP_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(At, Size);
#endif
}

struct ImageBlock {
    const Byte* at;
    size_t size;
};

// A file image and the blocks taken from it that are still in use.
struct Image {
    std::unique_ptr<Byte[]> memory;
    size_t size = 0;
    std::vector<ImageBlock> blocks;
    bool released = false;

    bool Holds(const void* P) const {
        const auto at = reinterpret_cast<uintptr_t>(P), start = reinterpret_cast<uintptr_t>(memory.get());
        return at >= start && at < start + size;
    }

    void GiveBack(const void* P) {
        const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const ImageBlock& b) { return b.at == P; });
        if (released) Poison(block->at, block->size);
        blocks.erase(block);
    }

    void Release() {
        released = true;
        Poison(memory.get(), size);
        // The whole image was marked just before, so the pieces still in use must be opened again
        // afterwards; the other order would close them too.
        for (const ImageBlock& b : blocks) Unpoison(b.at, b.size);
    }
};

std::vector<Image> Images;

std::vector<Image>::iterator ImageHolding(const void* P) {
    return std::find_if(Images.begin(), Images.end(), [&](const Image& i) { return i.Holds(P); });
}

void ForgetIfUnused(std::vector<Image>::iterator I) {
    if (!I->released || !I->blocks.empty()) return;
    // The marks are lifted while the array is still owned, because the erase frees it.
    Unpoison(I->memory.get(), I->size);
    Images.erase(I);
}

}  // namespace

// Steps up to the next multiple of 8: 13 gives 16, and 0 stays 0. Near the top the cap ends the
// loop first: 65522 gives 65527, larger sizes return unchanged, and the Word never wraps.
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
        image->GiveBack(P);
        ForgetIfUnused(image);
    } else {
        ::operator delete(P);
    }
    P = nullptr;
}

Byte* New_Image(size_t Size) {
    // At least one byte, so that Holds has a range in which Release_Image can find the image by
    // its start.
    const size_t bytes = std::max<size_t>(Size, 1);
    Images.push_back(Image{std::unique_ptr<Byte[]>(new Byte[bytes]), bytes, {}, false});
    // Growing the vector moves the owner, not the array, so this address stays valid.
    return Images.back().memory.get();
}

void Take_Piece(void*& P, Byte* At, Word Size) {
    const auto image = ImageHolding(At);
    if (!platform::heap_take(RoundedHeapSize(Size))) platform::run_error(HeapOverflow);
    image->blocks.push_back({At, Size});
    P = At;
}

void Release_Image(Byte* Image) {
    const auto image = ImageHolding(Image);
    image->Release();
    ForgetIfUnused(image);
}
