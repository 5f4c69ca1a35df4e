// ATV: image records, file magics, console title bar; the heap wrappers
// (memory/heap.h) come with it.
#pragma once
#include <array>
#include <cstddef>

#include "memory/heap.h"
#include "platform/types.h"

constexpr Word Cel_Magic = 37145;  // 9119h
constexpr Word Pic_Magic = 37145;
constexpr Word Fli_Magic = 44817;    // AF11h
constexpr Word Frame_Magic = 61946;  // F1FAh

// Palette: 256 x (red, green, blue), each 0..63.
using TColor = std::array<std::array<Byte, 3>, 256>;

// The header of a cel: the first 16 bytes of a cel file plus the handle of the
// pixel block. Held on the heap as an 18-byte record.
struct PCel {
    Word Magic = 0;
    Word dX = 0;
    Word dY = 0;
    Word pX = 0;
    Word pY = 0;
    Byte aBits = 0;
    Byte cType = 0;
    Word SizeLo = 0;
    Word SizeHi = 0;
    Word Image = 0;  // VMM handle of the pixels
};
using TCel = PCel*;
constexpr Word CelRecordSize = 18;
constexpr size_t CelFileHeaderSize = 16;

// Pixel byte count of a cel or picture header, in 16 bits.
inline Word PixelCount(Word SizeLo, Word SizeHi) { return Word(SizeHi * 256 + SizeLo); }

// A picture with its palette: the 800-byte file header plus the pixel handle.
// Image = ScreenSegment before loading: load the pixels into the visible screen.
struct TPic {
    Word Magic = 0;
    Word dX = 0;
    Word dY = 0;
    Word pX = 0;
    Word pY = 0;
    Byte aBits = 0;
    Byte cType = 0;
    Word SizeLo = 0;
    Word SizeHi = 0;
    std::array<Byte, 16> Future{};
    TColor Color{};
    Word Image = 0;
};
constexpr size_t PicFileHeaderSize = 800;
constexpr Word ScreenSegment = 0xA000;

struct rcel {
    void* image;
    Word dx, dy;
};

// FLI animation headers (declared for completeness of the image records).
struct TFLI {
    Longint Size;
    Word Magic, Frames, Width, Height, Depth, Flags, Speed;
    Longint Next, Frit;
    std::array<Byte, 102> Future;
};
struct TFliFrame {
    Longint Size;
    Word Magic, Chunks;
    std::array<Byte, 8> Future;
};
struct TFliChunk {
    Longint Size;
    Word Typ;
};

// An 18-byte cel header from the heap (zeroed) and its release.
TCel NewCelHeader();
void DisposeCelHeader(TCel& Cel);

// Clears the console, writes the title bar and "[ free] ATV Version 1.0".
void ATV_Init();
