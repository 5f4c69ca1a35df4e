#include "platform/present.h"

#include <algorithm>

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

bool FramePacing::due(uint64_t now, bool force, const Byte* screen, const Byte* palette6) {
    if (now >= last_frame_ + kFrameInterval) return true;
    held_ = held_ || (force && !shown(screen, palette6));
    return false;
}

uint64_t FramePacing::until_held(uint64_t wait, uint64_t now) const {
    if (!held_) return wait;
    const uint64_t at = last_frame_ + kFrameInterval;
    return std::min(wait, at > now ? at - now : 0);
}

bool FramePacing::held_due(uint64_t now) const { return held_ && now >= last_frame_ + kFrameInterval; }

bool FramePacing::shown(const Byte* screen, const Byte* palette6) const {
    return !repaint_ && std::equal(screen, screen + kScreenBytes, shown_screen_) &&
           std::equal(palette6, palette6 + 768, shown_palette_);
}

bool FramePacing::take(const Byte* screen, const Byte* palette6, uint64_t now) {
    held_ = false;
    if (shown(screen, palette6)) return false;
    repaint_ = false;
    std::copy(screen, screen + kScreenBytes, shown_screen_);
    std::copy(palette6, palette6 + 768, shown_palette_);
    last_frame_ = now;
    return true;
}

}  // namespace platform
