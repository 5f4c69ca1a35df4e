// The window's picture: palette indices to ARGB through a lookup table.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace platform {

// 6-bit palette (768 bytes) to opaque ARGB8888, each value as (v << 2) | (v >> 4).
void build_argb_lut(const Byte* palette6, uint32_t* lut);
// One 320 x 200 screen to ARGB rows that lie pitch pixels apart.
void screen_to_argb(const Byte* screen, const uint32_t* lut, uint32_t* out, int pitch);

}  // namespace platform
