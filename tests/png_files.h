// PNG files built chunk by chunk for the picture tests: any colour type, bit
// depth and interlacing, deflated with zlib.
#pragma once
#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "platform/types.h"

namespace test {

// Packs 16-bit channel values into the scanlines of a PNG and wraps them in its chunks. rgba_png
// widens byte pixels and hands them to png_file, which calls png_row for each row of each
// interlace pass, deflates the joined rows and appends the chunks in file order. The enum values
// go into IHDR as they stand, so they must stay the colour type numbers of the PNG format.
enum PngColour { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct PngLayout {
    int width = 1, height = 1;
    PngColour colour = Rgba;
    int depth = 8;
    bool interlaced = false;
    // Written as given when not empty; an empty vector means no PLTE chunk, and likewise for trns.
    std::vector<Byte> plte;  // red, green, blue per entry
    std::vector<Byte> trns;
};

inline int png_channels(PngColour c) { return c == Rgb ? 3 : c == GreyAlpha ? 2 : c == Rgba ? 4 : 1; }

// Most significant byte first, as PNG stores its integers: 300 becomes 00 00 01 2C.
inline void put_be32(std::vector<Byte>& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(Byte(v >> shift));
}

inline void png_chunk(std::vector<Byte>& file, const char* type, const std::vector<Byte>& data) {
    put_be32(file, uint32_t(data.size()));
    // The checksum covers type and data but not the length, so both are joined here first.
    std::vector<Byte> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    file.insert(file.end(), typed.begin(), typed.end());
    put_be32(file, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// One filtered row (filter 0) of the pixels at x = x0, x0 + dx, ... of row y;
// samples holds the channel values of every pixel, row by row.
inline std::vector<Byte> png_row(const PngLayout& s, const std::vector<uint16_t>& samples, int y, int x0, int dx) {
    std::vector<Byte> row{0};
    const int channels = png_channels(s.colour);
    int bits = 0, acc = 0;
    for (int x = x0; x < s.width; x += dx)
        for (int c = 0; c < channels; ++c) {
            const uint16_t v = samples[size_t((y * s.width + x) * channels + c)];
            if (s.depth == 16) {
                row.insert(row.end(), {Byte(v >> 8), Byte(v)});
            } else {
                // Packs from the high bits down: at depth 4 the samples 10 and 3 give 0xA3. A
                // sample must fit the depth, or its upper bits spill into the one before it.
                acc = acc << s.depth | v;
                if ((bits += s.depth) == 8) {
                    row.push_back(Byte(acc));
                    bits = acc = 0;
                }
            }
        }
    // Each row ends on a whole byte, padded with zeros on the right: 1, 0, 1 at depth 1 gives 5 <<
    // 5, or 0xA0.
    if (bits > 0) row.push_back(Byte(acc << (8 - bits)));
    return row;
}

// The PNG file of the samples in that layout.
inline std::vector<Byte> png_file(const PngLayout& s, const std::vector<uint16_t>& samples) {
    struct Pass {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = s.interlaced
                                         ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    std::vector<Byte> raw;
    for (const Pass& p : passes) {
        // A pass without columns must not leave even its filter bytes in the stream. At width 1
        // this drops the passes starting at x = 4, 2 and 1.
        if (p.x0 >= s.width) continue;
        for (int y = p.y0; y < s.height; y += p.dy) {
            const std::vector<Byte> row = png_row(s, samples, y, p.x0, p.dx);
            raw.insert(raw.end(), row.begin(), row.end());
        }
    }
    std::vector<Byte> deflated(compressBound(uLong(raw.size())));
    // Capacity going in, compressed length coming out; the resize below cuts off the unused rest.
    uLongf size = uLongf(deflated.size());
    compress2(deflated.data(), &size, raw.data(), uLong(raw.size()), 6);
    deflated.resize(size);

    std::vector<Byte> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Byte> ihdr;
    put_be32(ihdr, uint32_t(s.width));
    put_be32(ihdr, uint32_t(s.height));
    ihdr.insert(ihdr.end(), {Byte(s.depth), Byte(s.colour), 0, 0, Byte(s.interlaced)});
    png_chunk(file, "IHDR", ihdr);
    // Palette and transparency have to come before IDAT, and PLTE before tRNS.
    if (!s.plte.empty()) png_chunk(file, "PLTE", s.plte);
    if (!s.trns.empty()) png_chunk(file, "tRNS", s.trns);
    png_chunk(file, "IDAT", deflated);
    png_chunk(file, "IEND", {});
    return file;
}

// An 8-bit RGBA PNG of the pixels.
inline std::vector<Byte> rgba_png(int width, int height, const std::vector<std::array<Byte, 4>>& pixels) {
    std::vector<uint16_t> samples;
    for (const auto& p : pixels) samples.insert(samples.end(), p.begin(), p.end());
    // Colour type, depth and interlacing stay at their defaults, which match four 8-bit samples
    // per pixel.
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    return png_file(layout, samples);
}

}  // namespace test
