#include "platform/present.h"

#include <algorithm>
#include <array>
#include <cstring>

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

namespace {

// Where output pixel i of count falls among source pixels of count source: the
// centre of a 16.16 step, as SDL's nearest scaling walks it.
class NearestStep {
public:
    NearestStep(int source, int count) : step_((uint32_t(source) << 16) / uint32_t(count)), at_(step_ / 2) {}
    int next() {
        const int source = int(at_ >> 16);
        at_ += step_;
        return source;
    }

private:
    uint32_t step_;
    uint32_t at_;
};

constexpr int kBurst = 8;  // pixels a run writes at once

// How many output pixels each source column becomes (0 for the ones a
// smaller picture leaves out).
std::array<uint16_t, kScreenWidth> column_runs(int width) {
    std::array<uint16_t, kScreenWidth> runs{};
    NearestStep across(kScreenWidth, width);
    for (int x = 0; x < width; ++x) ++runs[size_t(across.next())];
    return runs;
}

// A source row into width pixels, each colour looked up once and written as
// its run. With bursts (no run longer than kBurst) a run writes kBurst pixels
// while they fit in the row, and the next run starts over the surplus.
void scale_row(const Byte* indices, const uint32_t* lut, const std::array<uint16_t, kScreenWidth>& runs, bool bursts,
               uint32_t* out, int width) {
    const uint32_t* const end = out + width;
    for (size_t x = 0; x < kScreenWidth; ++x) {
        const uint32_t colour = lut[indices[x]];
        if (bursts && end - out >= kBurst) {
            for (int k = 0; k < kBurst; ++k) out[k] = colour;
            out += runs[x];
        } else {
            for (int k = runs[x]; k > 0; --k) *out++ = colour;
        }
    }
}

}  // namespace

void screen_to_scaled_argb(const Byte* screen, const uint32_t* lut, uint32_t* out, int pitch, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const std::array<uint16_t, kScreenWidth> runs = column_runs(width);
    const bool bursts = *std::max_element(runs.begin(), runs.end()) <= kBurst;
    const uint32_t* previous = nullptr;
    int previous_row = -1;
    NearestStep down(kScreenHeight, height);
    for (int y = 0; y < height; ++y, out += pitch) {
        const int row = down.next();
        if (row == previous_row) {
            std::memcpy(out, previous, size_t(width) * sizeof *out);
        } else {
            scale_row(screen + row * kScreenWidth, lut, runs, bursts, out, width);
        }
        previous = out;
        previous_row = row;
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
