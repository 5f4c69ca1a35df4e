/*
 * Converts between .pic, .cel and .mon files, PNG data and IndexedPicture, the form in memory that
 * the readers fill and the writers take: one palette index per pixel and a palette of 0..63
 * values. A PNG is first checked against the size limits of the wanted kind; then its indices are
 * kept, or its opaque pixels are matched to a given palette. The same nearest-colour search serves
 * the icons, which are a cel's topmost square shrunk and enlarged by whole factors. Tile sets are
 * turned into sheets by drawing them with the blitters into a private buffer, and cut out of
 * pictures again.
 */
#include "gfx/picture_file.h"

#include <algorithm>
#include <array>
#include <climits>

#include "gfx/afs.h"
#include "gfx/ags.h"
#include "gfx/png_read.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "platform/png.h"

namespace {

constexpr Word ScreenWidth = platform::kScreenWidth;
constexpr Word ScreenHeight = platform::kScreenHeight;
// PixelCount yields a 16-bit Word, so this is the largest count a header can state.
constexpr uint64_t MostCelPixels = 65535;
constexpr size_t MonPaletteSize = 768;
constexpr size_t MonFileSize = MonPaletteSize + platform::kScreenBytes;
constexpr Byte OpaqueAlpha = 128;

// Only A to Z change; the bytes of umlauts pass through untouched.
std::string Lower(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return Text;
}

void PutWord(std::vector<Byte>& Out, size_t At, Word Value) {
    Out[At] = Byte(Value & 0xFF);
    Out[At + 1] = Byte(Value >> 8);
}

void PutPalette(std::vector<Byte>& Out, size_t At, const TColor& Palette) {
    for (size_t c = 0; c < Palette.size(); ++c)
        for (size_t k = 0; k < 3; ++k) Out[At + c * 3 + k] = Palette[c][k];
}

void TakePalette(const Byte* Bytes, TColor& Palette) {
    for (size_t c = 0; c < Palette.size(); ++c)
        for (size_t k = 0; k < 3; ++k) Palette[c][k] = Bytes[c * 3 + k];
}

// A cel or picture through the asset loader, its pixels copied out of the block.
bool ReadImageFile(const std::string& Name, IndexedPicture& Picture, std::string& Why) {
    TPic pic;
    if (!AFS_Load_Pic(Name, pic)) {
        Why = AFS_Why_Not_Loaded(Name, pic, false);
        // A failed load can still leave a handle in pic, which nobody else would release. It is
        // freed after AFS_Why_Not_Loaded, which is handed pic as well.
        if (pic.Image != 0) VMM_FreeMem(pic.Image);
        return false;
    }
    const Byte* pixels = VMM_Pointer(pic.Image);
    if (!pixels) {
        Why = "passt nicht in den Speicher";
        VMM_FreeMem(pic.Image);
        return false;
    }
    Picture.Width = pic.dX;
    Picture.Height = pic.dY;
    // The pixels have to be copied before the block is freed below, since the pointer belongs to
    // the handle.
    Picture.Pixels.assign(pixels, pixels + size_t(pic.dX) * pic.dY);
    Picture.Palette = pic.Color;
    VMM_FreeMem(pic.Image);
    return true;
}

bool ReadMonFile(const std::string& Name, IndexedPicture& Picture, std::string& Why) {
    platform::File file;
    if (!file.open_read(Assign(Name))) {
        Why = platform::why_not_readable(Assign(Name));
        return false;
    }
    const int64_t size = file.size();
    std::vector<Byte> bytes(MonFileSize);
    // The format has no magic, so the exact size is the only check: 768 palette bytes and 64000
    // pixels, 64768 in all.
    if (size != int64_t(MonFileSize) || file.read(bytes.data(), MonFileSize) != MonFileSize) {
        Why = "ist kein Introbild: " + std::to_string(size) + " Bytes statt " + std::to_string(MonFileSize);
        return false;
    }
    Picture.Width = ScreenWidth;
    Picture.Height = ScreenHeight;
    TakePalette(bytes.data(), Picture.Palette);
    Picture.Pixels.assign(bytes.begin() + MonPaletteSize, bytes.end());
    return true;
}

// The 800-byte header and the pixels.
std::vector<Byte> ImageFileBytes(const IndexedPicture& Picture) {
    const size_t count = Picture.Pixels.size();
    std::vector<Byte> out(PicFileHeaderSize, 0);
    PutWord(out, 0, Cel_Magic);
    PutWord(out, 2, Word(Picture.Width));
    PutWord(out, 4, Word(Picture.Height));
    out[10] = 8;  // aBits
    // The count is split so that PixelCount can join it again: 5000 pixels are stored as 136 and
    // 19, and 19 * 256 + 136 = 5000.
    PutWord(out, 12, Word(count % 256));
    PutWord(out, 14, Word(count / 256));
    // The palette starts at byte 32, after the 16 header bytes and the 16 bytes of Future, which
    // stay zero; 32 + 768 gives the 800 bytes of the header.
    PutPalette(out, CelFileHeaderSize + 16, Picture.Palette);
    out.insert(out.end(), Picture.Pixels.begin(), Picture.Pixels.end());
    return out;
}

std::vector<Byte> MonFileBytes(const IndexedPicture& Picture) {
    std::vector<Byte> out(MonPaletteSize);
    PutPalette(out, 0, Picture.Palette);
    out.insert(out.end(), Picture.Pixels.begin(), Picture.Pixels.end());
    return out;
}

// The top two of the six bits are repeated at the bottom so that the range is filled: 0 stays 0,
// 63 becomes 255 and 32 becomes 130. Reduced rounds to the nearest step and brings each expanded
// value back: (130 * 63 + 127) / 255 = 32.
Byte Expanded(Byte Six) { return Byte((Six & 63) << 2 | (Six & 63) >> 4); }
Byte Reduced(Byte Eight) { return Byte((Eight * 63 + 127) / 255); }

// The nearest palette entries (from First on) of 8-bit colours: a table from
// colour to entry that starts with the palette's own colours and takes every
// other colour when it first comes. The search goes through the entries in
// the order of their red, outwards from the colour's red, and stops where
// red alone is farther than the best found.
class NearestColours {
public:
    // First is 1 where entry 0 means transparent, so that an opaque colour is never given entry 0.
    NearestColours(const TColor& Palette, int First) {
        for (int i = First; i < 256; ++i)
            entries_.push_back({Expanded(Palette[i][0]), Expanded(Palette[i][1]), Expanded(Palette[i][2]), i});
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.r < b.r; });
        // For each red this notes the first sorted entry whose red is not lower, or
        // entries_.size() if there is none. As red only rises, k never has to go back.
        for (int red = 0, k = 0; red < 256; ++red) {
            while (k < int(entries_.size()) && entries_[size_t(k)].r < red) ++k;
            first_at_or_above_[size_t(red)] = k;
        }
        for (int i = 255; i >= First; --i)  // the lowest index of a colour last
            Remember(uint32_t(Expanded(Palette[i][0])) << 16 | uint32_t(Expanded(Palette[i][1])) << 8 |
                         Expanded(Palette[i][2]),
                     uint16_t(i | ExactBit));
    }

    // The entry for colour red << 16 | green << 8 | blue; Exact: the palette holds it.
    Byte Of(uint32_t Colour, bool& Exact) {
        const size_t slot = Slot(Colour);
        // A slot holds one colour, and a newcomer with the same slot replaces it, even one of the
        // palette's own. The lost colour is searched again when it next comes and gets the same
        // entry and the same exact bit, so collisions cost time but do not change results.
        if (keys_[slot] != (Colour | Filled)) Remember(Colour, Search(Colour));
        Exact = found_[slot] & ExactBit;
        return Byte(found_[slot]);
    }

private:
    struct Entry {
        int r, g, b, index;
    };
    static constexpr int SlotBits = 12;
    // Lies above the 24 colour bits, so that black, colour 0, differs from a slot never used.
    static constexpr uint32_t Filled = 1u << 24;
    // Lies above the 8 index bits; the cast to Byte in Of drops it.
    static constexpr uint16_t ExactBit = 0x100;

    // The product wraps at 32 bits, and its top 12 bits give a slot below 4096.
    static size_t Slot(uint32_t Colour) { return (Colour * 0x9E3779B1u) >> (32 - SlotBits); }

    void Remember(uint32_t Colour, uint16_t Found) {
        keys_[Slot(Colour)] = Colour | Filled;
        found_[Slot(Colour)] = Found;
    }

    // The lowest entry at the least squared distance, and whether that is 0.
    uint16_t Search(uint32_t Colour) const {
        const int r = int(Colour >> 16), g = int(Colour >> 8 & 0xFF), b = int(Colour & 0xFF);
        int best = INT_MAX, index = 256;
        const auto consider = [&](const Entry& e) {
            const int dr = e.r - r, dg = e.g - g, db = e.b - b;
            const int d = dr * dr + dg * dg + db * db;
            // The tie rule is needed because entries come in order of red, not of index.
            if (d < best || (d == best && e.index < index)) {
                best = d;
                index = e.index;
            }
        };
        // One loop goes up from the colour's red, the other down. Each stops once the red
        // difference alone exceeds the best distance: with a best of 100, a difference of 10 is
        // still looked at and 11 ends the loop. Equality must go on, since an entry just as near
        // may have a lower index.
        const int start = first_at_or_above_[size_t(r)];
        for (int k = start; k < int(entries_.size()) && Square(entries_[size_t(k)].r - r) <= best; ++k)
            consider(entries_[size_t(k)]);
        for (int k = start - 1; k >= 0 && Square(entries_[size_t(k)].r - r) <= best; --k) consider(entries_[size_t(k)]);
        return uint16_t(index | (best == 0 ? ExactBit : 0));
    }

    static int Square(int v) { return v * v; }

    std::vector<Entry> entries_;  // by red
    std::array<int, 256> first_at_or_above_{};
    std::vector<uint32_t> keys_ = std::vector<uint32_t>(size_t{1} << SlotBits, 0);
    std::vector<uint16_t> found_ = std::vector<uint16_t>(size_t{1} << SlotBits, 0);
};

void KeepIndices(const PngPicture& Png, IndexedPicture& Picture) {
    Picture.Pixels = Png.pixels;
    // A PNG palette of fewer than 256 colours leaves the remaining entries of Picture.Palette as
    // they were.
    for (size_t i = 0; i < Png.palette.size() / 3; ++i)
        for (size_t k = 0; k < 3; ++k) Picture.Palette[i][k] = Reduced(Png.palette[i * 3 + k]);
}

// RGBA pixels to entries of Palette; returns the opaque pixels it lacks. A
// pixel like the one before it takes the same entry.
Longint MapToPalette(const PngPicture& Png, PictureKind Kind, const TColor& Palette, IndexedPicture& Picture) {
    NearestColours nearest(Palette, Kind == PictureKind::Cel ? 1 : 0);
    Picture.Palette = Palette;
    Picture.Pixels.resize(Png.pixels.size() / 4);
    Longint off = 0;
    uint32_t last = 0;  // transparent black: entry 0, not counted
    Byte entry = 0;
    bool lacked = false;
    for (size_t p = 0; p < Picture.Pixels.size(); ++p) {
        const Byte* rgba = &Png.pixels[4 * p];
        const uint32_t pixel = uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
        if (pixel != last) {
            last = pixel;
            bool exact = true;
            // Pixels with alpha below 128 become entry 0 and leave exact true, so they do not
            // count as lacking. The shift drops alpha, so opaque pixels that differ only in alpha
            // get the same entry.
            entry = rgba[3] < OpaqueAlpha ? 0 : nearest.Of(pixel >> 8, exact);
            lacked = !exact;
        }
        Picture.Pixels[p] = entry;
        // Counts pixels, not colours: ten pixels of one missing colour add ten.
        off += lacked;
    }
    return off;
}

// The cel's topmost square, reduced Divisor times: a block of Divisor x
// Divisor pixels is transparent where most of it is, else the entry nearest
// the mean colour of its opaque pixels.
IndexedPicture ReducedSquare(const IndexedPicture& Cel, Longint Divisor) {
    // The division drops columns at the right that do not fill a block: a width of 50 with Divisor
    // 4 gives 12 blocks and leaves out 2 columns.
    const Longint side = Cel.Width / Divisor;
    IndexedPicture square{side, side, std::vector<Byte>(size_t(side * side)), Cel.Palette};
    NearestColours nearest(Cel.Palette, 1);
    for (Longint y = 0; y < side; ++y)
        for (Longint x = 0; x < side; ++x) {
            std::array<int, 3> sum{};
            int opaque = 0;
            // Rows below a cel that is wider than high are skipped and so count as transparent in
            // the test below.
            for (Longint v = y * Divisor; v < (y + 1) * Divisor && v < Cel.Height; ++v)
                for (Longint u = x * Divisor; u < (x + 1) * Divisor; ++u) {
                    const Byte entry = Cel.Pixels[size_t(v * Cel.Width + u)];
                    if (entry == 0) continue;
                    ++opaque;
                    for (size_t k = 0; k < 3; ++k) sum[k] += Expanded(Cel.Palette[entry][k]);
                }
            // Exactly half is not enough: with Divisor 2, two opaque pixels leave the block at
            // entry 0 and three colour it. Passing this test also means opaque is at least 1,
            // which the division below relies on.
            if (2 * opaque <= Divisor * Divisor) continue;
            uint32_t colour = 0;
            // Adding half the divisor rounds the mean: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3. Each mean fits in 8 bits, so the channels do not run into each other.
            for (size_t k = 0; k < 3; ++k) colour = colour << 8 | uint32_t((sum[k] + opaque / 2) / opaque);
            bool exact = false;
            square.Pixels[size_t(y * side + x)] = nearest.Of(colour, exact);
        }
    return square;
}

}  // namespace

IndexedPicture Icon_Picture(const IndexedPicture& Cel, Longint Side) {
    // Rounding up keeps the reduced square within Side. For Side 32, a width of 50 gives divisor
    // 2, a square of 25, factor 1 and margin 3; a width of 10 gives divisor 1, factor 3, 30 pixels
    // drawn and margin 1. The margin stays at entry 0.
    const Longint divisor = std::max<Longint>(1, (Cel.Width + Side - 1) / Side);
    const IndexedPicture square = ReducedSquare(Cel, divisor);
    // The maximum avoids a division by zero for a cel of no width.
    const Longint factor = Side / std::max<Longint>(1, square.Width);
    const Longint margin = (Side - square.Width * factor) / 2;
    IndexedPicture icon{Side, Side, std::vector<Byte>(size_t(Side * Side)), Cel.Palette};
    for (Longint y = 0; y < square.Width * factor; ++y)
        for (Longint x = 0; x < square.Width * factor; ++x)
            icon.Pixels[size_t((margin + y) * Side + margin + x)] =
                square.Pixels[size_t(y / factor * square.Width + x / factor)];
    return icon;
}

std::optional<PictureKind> Picture_Kind(const std::string& Name) {
    const std::string name = Lower(Name);
    // The length test refuses a name that is nothing but an extension.
    const auto ends = [&](const char* ext) { return name.size() > 4 && name.ends_with(ext); };
    if (ends(".pic")) return PictureKind::Pic;
    if (ends(".cel")) return PictureKind::Cel;
    if (ends(".mon")) return PictureKind::Mon;
    return std::nullopt;
}

// An empty result means that the size is accepted; otherwise the text is the reason to show.
std::string Size_Refusal(PictureKind Kind, uint64_t Width, uint64_t Height) {
    switch (Kind) {
        case PictureKind::Pic:
            if (Width == ScreenWidth && Height >= 1 && Height <= ScreenHeight) return "";
            return "ein Bild (.pic) ist 320 Bildpunkte breit und höchstens 200 hoch";
        case PictureKind::Mon:
            if (Width == ScreenWidth && Height == ScreenHeight) return "";
            return "ein Introbild (.mon) ist genau 320 x 200 Bildpunkte groß";
        case PictureKind::Cel:
            // The product is formed in 64 bits, so two large 32-bit sides cannot wrap round to a
            // small count.
            if (Width >= 1 && Height >= 1 && Width * Height <= MostCelPixels) return "";
            return "ein Cel (.cel) hat höchstens 65535 Bildpunkte";
    }
    return "";
}

bool Read_Picture_File(const std::string& Name, PictureKind Kind, IndexedPicture& Picture, std::string& Why) {
    // Cels take the same path as pictures, since AFS_Load_Pic serves both.
    return Kind == PictureKind::Mon ? ReadMonFile(Name, Picture, Why) : ReadImageFile(Name, Picture, Why);
}

bool Read_Palette(const std::string& Name, TColor& Palette, std::string& Why) {
    const std::optional<PictureKind> kind = Picture_Kind(Name);
    if (!kind) {
        Why = "ist keine Bilddatei (.pic, .cel, .mon)";
        return false;
    }
    IndexedPicture picture;
    if (!Read_Picture_File(Name, *kind, picture, Why)) return false;
    // Palette is written only after a successful read; on failure the caller keeps the old one.
    Palette = picture.Palette;
    return true;
}

// Sizes are not checked here. The header takes width and height as 16-bit words and .mon stores no
// size at all, so the picture should already satisfy Size_Refusal for Kind.
std::vector<Byte> Picture_File_Bytes(PictureKind Kind, const IndexedPicture& Picture) {
    return Kind == PictureKind::Mon ? MonFileBytes(Picture) : ImageFileBytes(Picture);
}

bool Write_Picture_File(const std::string& Name, PictureKind Kind, const IndexedPicture& Picture) {
    const std::vector<Byte> bytes = Picture_File_Bytes(Kind, Picture);
    return platform::write_whole_file(Name, bytes.data(), bytes.size());
}

std::vector<Byte> Picture_Png(const IndexedPicture& Picture, bool TransparentZero) {
    // Hands out pointers into Picture.Pixels, so the rows are passed to the encoder without a
    // copy.
    const auto row = [&](int y) { return Picture.Pixels.data() + size_t(y) * size_t(Picture.Width); };
    return Picture_Png(row, Picture.Width, Picture.Height, Picture.Palette, TransparentZero);
}

std::vector<Byte> Picture_Png(const platform::PngRow& Row, Longint Width, Longint Height, const TColor& Palette,
                              bool TransparentZero) {
    std::vector<Byte> palette(MonPaletteSize);
    PutPalette(palette, 0, Palette);
    return platform::encode_png(Row, Width, Height, palette.data(), TransparentZero);
}

bool Write_Png_File(const std::string& Name, const IndexedPicture& Picture, bool TransparentZero) {
    const std::vector<Byte> png = Picture_Png(Picture, TransparentZero);
    // An empty encoding counts as failure, and no file is written for it.
    return !png.empty() && platform::write_whole_file(Name, png.data(), png.size());
}

PngConversion Picture_From_Png(const Byte* Bytes, size_t Size, PictureKind Kind, const TColor& Palette,
                               bool MapIndexed) {
    PngConversion result;
    const PngRead read = Decode_Png(Bytes, Size, MostCelPixels, !MapIndexed);
    const PngPicture& png = read.picture;
    // The size is judged first, for a decoded picture and for one the decoder found too large, so
    // that the message names the limit of the wanted kind. The decoder's own reason serves the
    // other failures.
    const std::string refusal = read.too_large || read.ok ? Size_Refusal(Kind, png.width, png.height) : "";
    if (!refusal.empty()) {
        result.why =
            "ist " + std::to_string(png.width) + " x " + std::to_string(png.height) + " Bildpunkte groß; " + refusal;
        return result;
    }
    if (!read.ok) {
        result.why = read.why;
        return result;
    }
    result.picture.Width = png.width;
    result.picture.Height = png.height;
    if (png.indexed)
        KeepIndices(png, result.picture);
    else
        result.off_palette = MapToPalette(png, Kind, Palette, result.picture);
    result.ok = true;
    return result;
}

IndexedPicture Tile_Sheet(const Byte* Set) {
    constexpr int Rows = TileSetTiles / TileSheetColumns;
    std::vector<Byte> screen(platform::kScreenBytes);
    // The blitters draw wherever V_Base_Screen points, so it is turned to the local buffer and put
    // back after the last row. Left as it is, it would point into memory freed on return, and
    // anything else drawn in between would land in the sheet.
    Byte* const base = V_Base_Screen;
    V_Base_Screen = screen.data();
    // One bit for each column, as VSchreibeBS16Reihe expects: four columns would give 15. The
    // shift needs fewer than 32 columns.
    constexpr uint32_t AllColumns = (uint32_t{1} << TileSheetColumns) - 1;
    std::array<Byte, TileSheetColumns> numbers;
    for (int J = 0; J < Rows; ++J) {
        for (int I = 0; I < TileSheetColumns; ++I) numbers[I] = Byte(J * TileSheetColumns + I);
        VSchreibeBS16Reihe(0, Word(TileSetSide * J), Set, numbers.data(), AllColumns);
    }
    V_Base_Screen = base;
    IndexedPicture sheet;
    sheet.Width = platform::kScreenWidth;
    sheet.Height = TileSetSide * Rows;
    // The buffer is as wide as the sheet, so its first rows are the sheet without rearranging. The
    // palette is not filled in here; the caller supplies it.
    sheet.Pixels.assign(screen.begin(), screen.begin() + sheet.Width * sheet.Height);
    return sheet;
}

// Tiles from Count on stay all zero, and a Count above TileSetTiles is cut. The picture must hold
// every tile asked for, as its bounds are not checked.
std::vector<Byte> Tiles_From_Picture(const IndexedPicture& Picture, int Columns, int Count) {
    std::vector<Byte> set(size_t(TileSetTiles) * TileSetSide * TileSetSide);
    for (int n = 0; n < std::min(Count, TileSetTiles); ++n) {
        // Tiles are numbered row by row: with 10 columns, tile 23 is in column 3 of row 2, both
        // counted from 0.
        const Longint left = n % Columns * TileSetSide, top = n / Columns * TileSetSide;
        for (Longint y = 0; y < TileSetSide; ++y)
            std::copy_n(Picture.Pixels.begin() + (top + y) * Picture.Width + left, TileSetSide,
                        set.begin() + (n * TileSetSide + y) * TileSetSide);
    }
    return set;
}
