#include "platform/present.h"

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
        for (int x = 0; x < kScreenWidth; x += 4) {
            const uint32_t a = lut[screen[x]], b = lut[screen[x + 1]];
            const uint32_t c = lut[screen[x + 2]], d = lut[screen[x + 3]];
            out[x] = a;
            out[x + 1] = b;
            out[x + 2] = c;
            out[x + 3] = d;
        }
    }
}

}  // namespace platform
