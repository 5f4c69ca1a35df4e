// Hand-built cel, picture and container files for the graphics tests.
#pragma once
#include <string>
#include <vector>

#include "gfx/atv.h"

namespace test {

inline void put_word(std::vector<Byte>& b, size_t at, Word v) {
    b[at] = Byte(v);
    b[at + 1] = Byte(v >> 8);
}

inline void put_longint(std::vector<Byte>& b, size_t at, Longint v) {
    put_word(b, at, Word(uint32_t(v)));
    put_word(b, at + 2, Word(uint32_t(v) >> 16));
}

// The palette every image file here carries: colour c = (c % 64, 63 - c % 64, c / 4).
inline Byte palette_byte(size_t colour, size_t component) {
    const Byte v[3] = {Byte(colour % 64), Byte(63 - colour % 64), Byte(colour / 4)};
    return v[component];
}

// A cel or picture file: 800-byte header, then the pixels. The stored count is
// pixels.size() unless given.
inline std::vector<Byte> image_file(Word dX, Word dY, const std::vector<Byte>& pixels, Word magic = Cel_Magic,
                                    long count = -1) {
    const Word stored = Word(count < 0 ? pixels.size() : size_t(count));
    std::vector<Byte> b(PicFileHeaderSize);
    put_word(b, 0, magic);
    put_word(b, 2, dX);
    put_word(b, 4, dY);
    put_word(b, 6, 5);
    put_word(b, 8, 6);
    b[10] = 8;
    b[11] = 0;
    put_word(b, 12, stored % 256);
    put_word(b, 14, stored / 256);
    for (size_t i = 0; i < 16; ++i) b[16 + i] = Byte(0xF0 + i);
    for (size_t c = 0; c < 256; ++c)
        for (size_t k = 0; k < 3; ++k) b[32 + c * 3 + k] = palette_byte(c, k);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Pixel (x, y) of the test pattern: never 0, different along both axes.
inline Byte pattern_pixel(size_t x, size_t y) { return Byte(1 + (x * 7 + y * 13) % 255); }

inline std::vector<Byte> pattern_pixels(size_t dX, size_t dY) {
    std::vector<Byte> p(dX * dY);
    for (size_t y = 0; y < dY; ++y)
        for (size_t x = 0; x < dX; ++x) p[y * dX + x] = pattern_pixel(x, y);
    return p;
}

struct Member {
    std::string name;  // as stored in the directory
    std::vector<Byte> data;
};

// A container: 32 bytes of preamble, the count, 25-byte entries, then the data.
inline std::vector<Byte> container_file(const std::vector<Member>& members) {
    std::vector<Byte> b(34 + 25 * members.size());
    for (size_t i = 0; i < 32; ++i) b[i] = Byte('#');
    put_word(b, 32, Word(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        const size_t e = 34 + 25 * i;
        const Member& m = members[i];
        b[e] = Byte(m.name.size());
        for (size_t k = 0; k < m.name.size() && k < 12; ++k) b[e + 1 + k] = Byte(m.name[k]);
        put_longint(b, e + 13, Longint(m.data.size()));
        put_longint(b, e + 17, Longint(b.size()));
        put_longint(b, e + 21, Longint(b.size() + m.data.size()));
        b.insert(b.end(), m.data.begin(), m.data.end());
    }
    return b;
}

// Offset of entry i's start position (Von) in a container made above.
inline size_t von_offset(size_t entry) { return 34 + 25 * entry + 17; }

}  // namespace test
