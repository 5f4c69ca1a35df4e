// Screenshots: the screen with its palette as an 8-bit indexed PNG.
#include <png.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {
namespace {

// Writes the image to an open file; false when libpng reports an error.
bool write_png(FILE* file, const Byte* pixels, int width, int height, const Byte* palette6) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        const auto expand = [&](int c) { return png_byte((palette6[i * 3 + c] & 63) << 2 | (palette6[i * 3 + c] & 63) >> 4); };
        colours[i] = {expand(0), expand(1), expand(2)};
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + y * width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool save_png(const std::string& path, const Byte* pixels, int width, int height,
              const Byte* palette6) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = write_png(file, pixels, width, height, palette6);
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
