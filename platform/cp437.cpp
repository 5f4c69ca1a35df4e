/*
 * Converts between code page 437 bytes and UTF-8 in two pairs of functions. The plain pair passes
 * values below 80h through and maps the upper half by table; the glyph pair also gives the control
 * bytes and 7Fh printable characters, so that a byte can be recovered from its character. Both
 * directions share their helpers: next_code_point decodes UTF-8 and append_utf8 encodes it. Text
 * written by one pair should be read back by the same pair, since they treat control characters
 * differently.
 */
#include "platform/cp437.h"

#include <cstdint>
#include <unordered_map>

namespace platform {
namespace {

// Unicode code points of the upper half, 80h..FFh.
constexpr char32_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Glyphs of the control bytes 00h..1Fh, and of 7Fh.
constexpr char32_t kControlGlyphs[32] = {
    0x2400, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kDeleteGlyph = 0x2302;

char32_t glyph_of(uint8_t b) {
    if (b < 0x20) return kControlGlyphs[b];
    if (b == 0x7F) return kDeleteGlyph;
    return b < 0x80 ? char32_t(b) : kUpperHalf[b - 0x80];
}

// Next code point of utf8 from position i; malformed bytes give U+FFFD.
char32_t next_code_point(std::string_view utf8, size_t& i) {
    // Where char is signed, a byte from 80h up would be negative and pass the lead < 0x80 test;
    // the cast prevents that.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(utf8[k]); };
    const uint8_t lead = byte(i++);
    int trailing = 0;
    char32_t cp = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        trailing = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        trailing = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        trailing = 3;
        cp = lead & 0x07;
    } else
        return 0xFFFD;
    for (; trailing > 0; --trailing) {
        // The offending byte is not consumed, so decoding resumes with it: C3 41 gives U+FFFD and
        // then the letter A.
        if (i >= utf8.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        // Each trailing byte adds six bits: E2 82 A7 starts with 2, becomes 82h and ends as 20A7h.
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

// Three bytes are enough because the callers pass only ASCII and table values, all below 10000h.
// U+00FC takes the two-byte form: C0h | 3 and 80h | 3Ch, so C3 BC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = next_code_point(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // The index of the match gives the byte: U+00FC is at 1 and becomes 81h. Without a match
        // nothing is appended, so the U+FFFD of malformed input disappears as well.
        for (int k = 0; k < 128; ++k) {
            if (kUpperHalf[k] == cp) {
                out += static_cast<char>(0x80 + k);
                break;
            }
        }
    }
    return out;
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    for (const char c : cp437) {
        const auto b = static_cast<uint8_t>(c);
        append_utf8(out, b < 0x80 ? char32_t(b) : kUpperHalf[b - 0x80]);
    }
    return out;
}

std::string cp437_to_utf8_glyphs(std::string_view cp437) {
    std::string out;
    for (const char c : cp437) append_utf8(out, glyph_of(static_cast<uint8_t>(c)));
    return out;
}

std::optional<std::string> utf8_glyphs_to_cp437(std::string_view utf8, char32_t& Bad) {
    // Built once, on the first call, by running glyph_of over all 256 byte values, so the inverse
    // cannot drift from the forward mapping.
    static const std::unordered_map<char32_t, char> bytes = [] {
        std::unordered_map<char32_t, char> table;
        for (int b = 0; b < 256; ++b) table.emplace(glyph_of(uint8_t(b)), char(b));
        return table;
    }();
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = next_code_point(utf8, i);
        const auto found = bytes.find(cp);
        // A raw control character ends here too: a newline has no entry, because byte 0Ah is
        // listed under its glyph U+25D9. Bad is written only on this path.
        if (found == bytes.end()) {
            Bad = cp;
            return std::nullopt;
        }
        out += found->second;
    }
    return out;
}

}  // namespace platform
