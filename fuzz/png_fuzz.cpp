// PNG pictures: any bytes through the PNG reader into a picture, a cel and an
// intro picture, and into a cel mapped to a palette whatever its kind. What
// comes out fits its kind, and its PNG reads back as the same indices. The
// chunks' checksums are made right first, so that changed bytes reach the
// reader behind them.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/picture_file.h"
#include "gfx/png_read.h"

namespace {

const TColor& TestPalette() {
    static const TColor palette = [] {
        TColor p{};
        for (size_t i = 0; i < p.size(); ++i) p[i] = {Byte(i % 64), Byte(63 - i % 64), Byte(i / 4)};
        return p;
    }();
    return palette;
}

uint32_t Be32(const Byte* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Each whole chunk after the signature gets the CRC of its type and data.
std::vector<Byte> WithRightChecksums(const uint8_t* data, size_t size) {
    std::vector<Byte> bytes(data, data + size);
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint64_t length = Be32(&bytes[at]);
        if (at + 12 + length > bytes.size()) break;
        const uint32_t crc = uint32_t(crc32(0, &bytes[at + 4], uInt(length + 4)));
        for (int k = 0; k < 4; ++k) bytes[at + 8 + length + size_t(k)] = Byte(crc >> (24 - 8 * k));
        at += 12 + length;
    }
    return bytes;
}

void CheckReadsBack(const IndexedPicture& Picture) {
    const std::vector<Byte> png = Picture_Png(Picture, true);
    const PngRead back = Decode_Png(png.data(), png.size(), 65535);
    if (!back.ok || back.picture.pixels != Picture.Pixels) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Byte> bytes = WithRightChecksums(data, size);
    struct Conversion {
        PictureKind kind;
        bool map_indexed;
    };
    for (const Conversion& to : {Conversion{PictureKind::Pic, false}, Conversion{PictureKind::Cel, false},
                                 Conversion{PictureKind::Mon, false}, Conversion{PictureKind::Cel, true}}) {
        const PictureKind kind = to.kind;
        const PngConversion c = Picture_From_Png(bytes.data(), bytes.size(), kind, TestPalette(), to.map_indexed);
        if (!c.ok) continue;
        const IndexedPicture& p = c.picture;
        if (!Size_Refusal(kind, uint64_t(p.Width), uint64_t(p.Height)).empty() ||
            p.Pixels.size() != size_t(p.Width) * size_t(p.Height) || c.off_palette > p.Width * p.Height)
            std::abort();
        if (Picture_File_Bytes(kind, p).size() != p.Pixels.size() + (kind == PictureKind::Mon ? 768 : 800))
            std::abort();
        if (kind == PictureKind::Cel) CheckReadsBack(p);
    }
    return 0;
}
