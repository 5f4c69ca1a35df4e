// PNG pictures read from memory: any PNG decoded to palette indices or to
// 8-bit RGBA. The indexed writer is the platform's (platform/png.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// The header of the PNG bytes names a palette PNG (nothing is decoded).
bool Png_Is_Indexed(const Byte* bytes, size_t size);

struct PngPicture {
    int width = 0;
    int height = 0;
    bool indexed = false;       // a palette PNG: pixels are its indices
    std::vector<Byte> pixels;   // indexed: one index per pixel; else red, green, blue, alpha
    std::vector<Byte> palette;  // indexed: red, green, blue of each entry (at most 256)
};

struct PngRead {
    bool ok = false;
    bool too_large = false;  // refused for its size: width and height are set
    std::string why;         // the reason when not ok
    PngPicture picture;
};

// Decodes PNG bytes. Palette PNGs keep their indices (1, 2 and 4 bits
// unpacked to one byte each) unless keep_indices is false; every other kind
// (grey, grey with alpha, 16 bits, interlaced, tRNS) is expanded to 8-bit
// RGBA. A picture of more than max_pixels pixels is refused before its
// pixels are read; damaged or truncated bytes are refused with the reason.
PngRead Decode_Png(const Byte* bytes, size_t size, uint64_t max_pixels, bool keep_indices = true);
