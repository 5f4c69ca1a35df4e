#include "platform/present.h"

#include <cstring>

#include "platform/platform.h"

namespace platform {

void build_argb_lut(const Byte* palette6, uint32_t* lut) {
    const auto expand = [](Byte v) { return uint32_t(((v & 63) << 2) | ((v & 63) >> 4)); };
    for (int i = 0; i < 256; ++i) {
        const Byte* rgb = palette6 + i * 3;
        lut[i] = 0xFF000000u | expand(rgb[0]) << 16 | expand(rgb[1]) << 8 | expand(rgb[2]);
    }
}

void screen_to_argb(const Byte* screen, const uint32_t* lut, uint32_t* out, int pitch) {
    for (int y = 0; y < kScreenHeight; ++y, screen += kScreenWidth, out += pitch) {
        for (int x = 0; x < kScreenWidth; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, screen + x, sizeof eight);
            for (int i = 0; i < 8; ++i) out[x + i] = lut[(eight >> (8 * i)) & 0xFF];
        }
    }
}

}  // namespace platform
