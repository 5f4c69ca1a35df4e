// The indexed PNG writer through libpng, in memory.
#include "platform/png.h"

#include <png.h>

#include <csetjmp>

#include "platform/platform.h"

namespace platform {
namespace {

// libpng's errors unwind the call to its setjmp.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Without a handler here libpng would print its warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

// Receives the output vector as the io pointer that write_indexed sets, and grows it piece by
// piece in stream order.
void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<Byte>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

// Repeating the top two bits at the bottom spans the full range: 63 gives 252 | 3 = 255, 32 gives
// 128 | 2 = 130.
png_byte expand6(Byte v) { return png_byte((v & 63) << 2 | (v & 63) >> 4); }

bool write_indexed(png_structp png, png_infop info, std::vector<Byte>& out, const PngRow& row, int width, int height,
                   const Byte* palette6, bool transparent_zero) {
    // Must come before the calls below: an error in one of them returns here with 1. What needs
    // freeing or clearing belongs to encode_png, so leaving is enough.
    if (setjmp(png_jmpbuf(png))) return false;
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {expand6(palette6[i * 3]), expand6(palette6[i * 3 + 1]), expand6(palette6[i * 3 + 2])};
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_set_compression_level(png, 1);  // fast: screenshots and sheets are written while the user waits
    png_byte transparent = 0;
    // One entry of alpha 0 covers index 0; indices past the table stay opaque. It has to be set
    // before png_write_info writes the chunks ahead of the pixels.
    if (transparent_zero) png_set_tRNS(png, info, &transparent, 1, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row(y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<Byte> encode_png(const Byte* pixels, int width, int height, const Byte* palette6, bool transparent_zero) {
    const auto row = [&](int y) { return pixels + size_t(y) * size_t(width); };
    return encode_png(row, width, height, palette6, transparent_zero);
}

std::vector<Byte> encode_png(const PngRow& row, int width, int height, const Byte* palette6, bool transparent_zero) {
    std::vector<Byte> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error midway leaves a partial stream in out, so it is emptied to mark the failure.
    if (info && !write_indexed(png, info, out, row, width, height, palette6, transparent_zero)) out.clear();
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return out;
}

bool save_png(const std::string& path, const Byte* pixels, int width, int height, const Byte* palette6) {
    const std::vector<Byte> png = encode_png(pixels, width, height, palette6);
    // Encoding is finished before the disk is touched, so a failed one leaves path alone.
    return !png.empty() && write_whole_file(path, png.data(), png.size());
}

}  // namespace platform
