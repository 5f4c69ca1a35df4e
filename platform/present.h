// The window's picture: palette indices to ARGB through a lookup table.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace platform {

// 6-bit palette (768 bytes) to opaque ARGB8888, each value as (v << 2) | (v >> 4).
void build_argb_lut(const Byte* palette6, uint32_t* lut);
// One 320 x 200 screen to ARGB rows that lie pitch pixels apart.
void screen_to_argb(const Byte* screen, const uint32_t* lut, uint32_t* out, int pitch);
// One screen scaled to width x height ARGB pixels whose rows lie pitch pixels
// apart, nearest neighbour as SDL scales: output column x shows source column
// (step / 2 + x * step) >> 16 with step = (320 << 16) / width, rows alike.
// Each source row is looked up once; the output rows that repeat it are copies.
void screen_to_scaled_argb(const Byte* screen, const uint32_t* lut, uint32_t* out, int pitch, int width, int height);

// When a window draws: at most one frame every kFrameInterval ms, a forced one
// held back until then, and the picture it already shows not again.
class FramePacing {
public:
    static constexpr uint64_t kFrameInterval = 14;  // ms: about 70 frames a second

    // A present of screen and palette at now (ms): true when a frame is due; a
    // forced one is held back, unless its picture is the one shown.
    bool due(uint64_t now, bool force, const Byte* screen, const Byte* palette6);
    // wait (ms), shortened to the held-back frame's moment.
    uint64_t until_held(uint64_t wait, uint64_t now) const;
    // True when the held-back frame is due at now.
    bool held_due(uint64_t now) const;
    // True when screen and palette differ from what is shown (or a repaint was
    // asked for): they count as shown from now on.
    bool take(const Byte* screen, const Byte* palette6, uint64_t now);
    void repaint() { repaint_ = true; }

private:
    bool shown(const Byte* screen, const Byte* palette6) const;

    uint64_t last_frame_ = 0;
    bool held_ = false;
    bool repaint_ = true;
    Byte shown_screen_[kScreenBytes] = {};
    Byte shown_palette_[768] = {};
};

}  // namespace platform
