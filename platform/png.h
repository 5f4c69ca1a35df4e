// The machine's pictures as PNG: indexed pixels encoded with their palette
// (screenshots, and the pictures the programs write). Reading PNG is
// gfx/png_read.h.
#pragma once
#include <functional>
#include <vector>

#include "platform/types.h"

namespace platform {

// An 8-bit indexed PNG of the pixels (one palette index per byte, rows back
// to back). palette6 holds 256 triples of 6-bit values, shown as
// (v << 2) | (v >> 4); with transparent_zero, index 0 is transparent (tRNS).
// Empty when libpng fails.
std::vector<Byte> encode_png(const Byte* pixels, int width, int height, const Byte* palette6,
                             bool transparent_zero = false);
// The same with the rows asked for one after another, top first: a picture
// made while it is encoded need not be whole at once.
using PngRow = std::function<const Byte*(int y)>;
std::vector<Byte> encode_png(const PngRow& row, int width, int height, const Byte* palette6,
                             bool transparent_zero = false);

}  // namespace platform
