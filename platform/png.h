// PNG pictures in memory: indexed pictures encoded with their palette, and
// any PNG decoded to palette indices or to 8-bit RGBA.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

// An 8-bit indexed PNG of the pixels (one palette index per byte, rows back
// to back). palette6 holds 256 triples of 6-bit values, shown as
// (v << 2) | (v >> 4); with transparent_zero, index 0 is transparent (tRNS).
// Empty when libpng fails.
std::vector<Byte> encode_png(const Byte* pixels, int width, int height, const Byte* palette6,
                             bool transparent_zero = false);

// The header of the PNG bytes names a palette PNG (nothing is decoded).
bool png_is_indexed(const Byte* bytes, size_t size);

struct PngPicture {
    int width = 0;
    int height = 0;
    bool indexed = false;        // a palette PNG: pixels are its indices
    std::vector<Byte> pixels;    // indexed: one index per pixel; else red, green, blue, alpha
    std::vector<Byte> palette;   // indexed: red, green, blue of each entry (at most 256)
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
PngRead decode_png(const Byte* bytes, size_t size, uint64_t max_pixels, bool keep_indices = true);

}  // namespace platform
