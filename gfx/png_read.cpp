// PNG pictures read through libpng, from memory.
#include "gfx/png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// libpng's errors: the message goes to the string given as error pointer and
// the call unwinds to its setjmp.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    // The string belongs to Decode_Png, outside the frame the jump leaves, so the text is still
    // there when the reason is put together.
    if (auto* why = static_cast<std::string*>(png_get_error_ptr(png))) *why = message;
    png_longjmp(png, 1);
}

// Given no warning handler, libpng prints warnings to stderr; this one drops them.
void on_warning(png_structp, png_const_charp) {}

struct Source {
    const Byte* bytes;
    size_t size;
    size_t at = 0;
    bool ran_out = false;
};

void read_from(png_structp png, png_bytep data, png_size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    // Position at stays within size, so the subtraction cannot wrap, whereas at + length could.
    if (length > s->size - s->at) {
        // Set before png_error, which does not return; Decode_Png uses it to tell cut-off bytes
        // from damaged ones.
        s->ran_out = true;
        png_error(png, "truncated");
    }
    std::memcpy(data, s->bytes + s->at, length);
    s->at += length;
}

enum class Decoded { Whole, Failed, TooLarge };

// Palette PNGs keep their indices (when asked to); everything else becomes
// 8-bit RGBA.
void ask_for_bytes_per_pixel(png_structp png, png_infop info, bool keep_indices) {
    const png_byte colour = png_get_color_type(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE && keep_indices) {
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        // png_set_expand already turns a tRNS chunk into alpha, so the opaque filler is added only
        // when the PNG has no alpha of its own. Each path here ends with four bytes per pixel.
        if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Comes after all the requests above, since it fixes the row layout that png_get_rowbytes then
    // reports.
    png_read_update_info(png, info);
}

// A libpng error jumps back to the setjmp here and skips what lies between. The picture and the
// row table therefore belong to the caller, whose destructors still run.
Decoded read_picture(png_structp png, png_infop info, Source& source, uint64_t max_pixels, bool keep_indices,
                     PngPicture& picture, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return Decoded::Failed;
    png_set_read_fn(png, &source, read_from);
    png_read_info(png, info);
    picture.width = int(png_get_image_width(png, info));
    picture.height = int(png_get_image_height(png, info));
    // Tested before any pixel memory is requested. The product needs 64 bits: 100000 x 100000 is
    // 10000000000.
    if (uint64_t(picture.width) * uint64_t(picture.height) > max_pixels) return Decoded::TooLarge;
    picture.indexed = keep_indices && png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    ask_for_bytes_per_pixel(png, info, keep_indices);
    const size_t row_bytes = size_t(picture.width) * (picture.indexed ? 1 : 4);
    // The rows are laid row_bytes apart, 320 for an indexed picture 320 wide and 1280 for RGBA; a
    // longer libpng row would write past its place.
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected pixel format");
    picture.pixels.resize(row_bytes * size_t(picture.height));
    rows.resize(size_t(picture.height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = picture.pixels.data() + y * row_bytes;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a PNG cut off after its pixels fails too.
    png_read_end(png, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (picture.indexed && png_get_PLTE(png, info, &colours, &count) != 0)
        for (int i = 0; i < count; ++i)
            picture.palette.insert(picture.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    return Decoded::Whole;
}

}  // namespace

bool Png_Is_Indexed(const Byte* bytes, size_t size) {
    // 8 + 4 + 4 + 4 + 4 + 1 = 25.
    constexpr size_t colour_type_at = 25;  // signature, IHDR length and type, width, height, bit depth
    return size > colour_type_at && png_sig_cmp(bytes, 0, 8) == 0 && std::memcmp(bytes + 12, "IHDR", 4) == 0 &&
           bytes[colour_type_at] == PNG_COLOR_TYPE_PALETTE;
}

PngRead Decode_Png(const Byte* bytes, size_t size, uint64_t max_pixels, bool keep_indices) {
    PngRead result;
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        result.why = "ist keine PNG-Datei";
        return result;
    }
    std::string message;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        result.why = "lässt sich nicht lesen: kein Speicher";
        return result;
    }
    Source source{bytes, size};
    std::vector<png_bytep> rows;
    const Decoded decoded = read_picture(png, info, source, max_pixels, keep_indices, result.picture, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    result.ok = decoded == Decoded::Whole;
    result.too_large = decoded == Decoded::TooLarge;
    if (decoded == Decoded::Failed) {
        // Drops half-read pixels; a picture that is too large keeps its width and height for the
        // caller.
        result.picture = PngPicture{};
        result.why = source.ran_out ? "endet mitten in den Daten" : "ist beschädigt (" + message + ")";
    } else if (result.too_large) {
        result.why = "ist zu groß";
    }
    return result;
}
