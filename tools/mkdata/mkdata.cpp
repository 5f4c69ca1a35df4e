/*
 * Supplies the palette, the canvas and the command-line start with which drawing units produce the
 * data files. Registration objects fill one shared list during static initialisation. main then
 * hands MakeDataSet to platform::run; it creates the target directory and calls the registered
 * functions in sorted order until one fails. Such a function, make_monitor for one, paints a
 * Canvas with indices from shade and saves it through write_pic, which adds the master palette.
 */
#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gfx/picture_file.h"
#include "platform/platform.h"

namespace mkdata {
namespace {

struct Rgb {
    int r, g, b;
};

// Dark, middle and light anchors of each ramp (6-bit components).
constexpr Rgb kRampAnchors[16][3] = {
    {{0, 0, 0}, {32, 32, 32}, {63, 63, 63}},    // Grey
    {{2, 3, 14}, {10, 22, 50}, {44, 54, 63}},   // Blue
    {{10, 1, 2}, {48, 8, 8}, {63, 44, 40}},     // Red
    {{2, 10, 2}, {14, 40, 8}, {46, 63, 30}},    // Green
    {{8, 4, 1}, {34, 20, 8}, {56, 44, 28}},     // Brown
    {{12, 8, 0}, {52, 40, 4}, {63, 62, 40}},    // Gold
    {{14, 7, 4}, {48, 32, 22}, {63, 54, 46}},   // Skin
    {{5, 6, 9}, {26, 28, 34}, {52, 54, 60}},    // Stone
    {{8, 2, 12}, {34, 14, 46}, {56, 44, 63}},   // Purple
    {{1, 8, 10}, {6, 34, 40}, {40, 62, 63}},    // Teal
    {{14, 4, 0}, {60, 28, 2}, {63, 52, 30}},    // Orange
    {{6, 12, 32}, {20, 36, 56}, {50, 58, 63}},  // Sky
    {{1, 6, 3}, {6, 24, 12}, {26, 46, 30}},     // Forest
    {{16, 12, 6}, {46, 38, 22}, {63, 58, 44}},  // Sand
    {{14, 2, 10}, {52, 16, 40}, {63, 46, 58}},  // Pink
    {{10, 3, 2}, {40, 14, 8}, {58, 34, 26}},    // Brick
};

// Row order in kRampAnchors must match enum Ramp, because shade computes the same ramp * 16 +
// level index that is filled here.
TColor make_master_palette() {
    TColor pal{};
    for (int ramp = 0; ramp < 16; ++ramp) {
        const Rgb* a = kRampAnchors[ramp];
        for (int level = 0; level < 16; ++level) {
            const Rgb& from = level < 8 ? a[0] : a[1];
            const Rgb& to = level < 8 ? a[1] : a[2];
            int t = level < 8 ? level : level - 8;
            // The lower half divides by 8 and stops just short of the middle anchor, which level 8
            // then hits exactly; the upper half divides by 7 so that level 15 lands on the light
            // anchor. Grey red values: level 4 gives 0 + 32 * 4 / 8 = 16, level 12 gives 32 + 31 *
            // 4 / 7 = 49.
            int steps = level < 8 ? 8 : 7;
            auto mix = [&](int x, int y) { return Byte(x + (y - x) * t / steps); };
            pal[ramp * 16 + level] = {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
        }
    }
    return pal;
}

struct Entry {
    int order;
    // Only the pointer is kept, so the name must outlive the registry, as a string literal does.
    const char* name;
    Artwork make;
};

// A function-local static is built on first use, so Registration objects in other source files can
// add to it whatever order the files are initialised in.
std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}

// The file of a canvas in the master palette; false on a write error.
bool write_image(const std::string& path, PictureKind kind, const Canvas& canvas) {
    const IndexedPicture picture{canvas.width(), canvas.height(), canvas.pixels(), master_palette()};
    return Write_Picture_File(path, kind, picture);
}

}  // namespace

// Without the clamp a level would spill into the next ramp: shade(Blue, 20) gives 16 + 15 = 31,
// not 36, which is a red.
Byte shade(Ramp ramp, int level) { return Byte(ramp * 16 + std::clamp(level, 0, 15)); }

const TColor& master_palette() {
    static const TColor pal = make_master_palette();
    return pal;
}

// Pixels lie row by row without padding. Neither dimension may be negative, since both are cast to
// size_t.
Canvas::Canvas(int width, int height, Byte fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

Byte Canvas::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

void Canvas::set(int x, int y, Byte c) {
    // Drawing methods rely on this check for clipping; without it an x past the right edge would
    // land in the next row.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * size_t(width_) + size_t(x)] = c;
}

void Canvas::fill_rect(int x, int y, int w, int h, Byte c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

// Both line ends are drawn, hence the - 1: x = 10, w = 5 covers columns 10 to 14. Expects w and h
// of at least 1.
void Canvas::frame_rect(int x, int y, int w, int h, Byte c) {
    line(x, y, x + w - 1, y, c);
    line(x, y + h - 1, x + w - 1, y + h - 1, c);
    line(x, y, x, y + h - 1, c);
    line(x + w - 1, y, x + w - 1, y + h - 1, c);
}

// Bresenham's algorithm for all directions, with dy held negative. From (0, 0) to (3, 1) it sets
// (0, 0), (1, 0), (2, 1) and (3, 1); equal end points set one pixel.
void Canvas::line(int x0, int y0, int x1, int y1, Byte c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Saved before err changes, so both tests judge the same position and a diagonal step can
        // pass both.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::fill_circle(int cx, int cy, int r, Byte c) { fill_ellipse(cx, cy, r, r, c); }

void Canvas::fill_ellipse(int cx, int cy, int rx, int ry, Byte c) {
    // Also keeps the division below from meeting a zero radius. Radii exclude the centre pixel, so
    // radius 1 gives a plus of five pixels.
    if (rx <= 0 || ry <= 0) return;
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if (double(x * x) / (rx * rx) + double(y * y) / (ry * ry) <= 1.0) set(cx + x, cy + y, c);
}

void Canvas::blit(const Canvas& src, int x, int y, bool transparent) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) {
            Byte c = src.get(i, j);
            if (c || !transparent) set(x + i, y + j, c);
        }
}

Canvas Canvas::mirrored() const {
    Canvas out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.set(width_ - 1 - x, y, get(x, y));
    return out;
}

// A xorshift step: zero would stay zero for ever, which is why the constructor replaces seed 0 by
// 1. Seed 1 yields 270369 first.
uint32_t Rng::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

// Needs hi >= lo and uses up one number per call. With seed 1, range(1, 6) gives 1 + 270369 % 6 =
// 4.
int Rng::range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }

bool write_cel(const std::string& dir, const std::string& name, const Canvas& canvas) {
    return write_image(dir + "/" + name, PictureKind::Cel, canvas);
}

bool write_pic(const std::string& dir, const std::string& name, const Canvas& canvas) {
    return write_image(dir + "/" + name, PictureKind::Pic, canvas);
}

Registration::Registration(int order, const char* name, Artwork make) { registry().push_back({order, name, make}); }

}  // namespace mkdata

namespace {

constexpr char kUsage[] =
    "Aufruf: mkdata [Optionen] VERZEICHNIS\n"
    "Zeichnet den Standard-Datensatz (lib.pic, monitor.pic, die Sprites, die\n"
    "Editorbilder, die Bilder der Kachelsätze mit ihren .dat-Dateien\n"
    "und die Introbilder) in VERZEICHNIS; ein fehlendes Verzeichnis wird angelegt.\n"
    "Ende mit Code 1, wenn eine Datei nicht geschrieben werden kann, und mit\n"
    "Code 2 bei falschem Aufruf.";

int MakeDataSet(const std::vector<std::string>& args) {
    const std::string& dir = args[0];
    if (!platform::make_directories(dir)) {
        std::fprintf(stderr, "mkdata: Verzeichnis %s lässt sich nicht anlegen: %s\n", dir.c_str(),
                     platform::error_meaning(platform::dos_error_code()));
        return 1;
    }
    // Sorts a copy, leaving the registry in registration order.
    auto entries = mkdata::registry();
    // Registration order across source files is not fixed by the language, so `order` decides;
    // entries with equal values keep their relative order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    for (const auto& e : entries) {
        // The first failure ends the run; files written by earlier entries stay in the directory.
        if (!e.make(dir)) {
            std::fprintf(stderr, "mkdata: konnte %s nicht in %s schreiben\n", e.name, dir.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The one required argument is the directory that MakeDataSet reads as args[0] without
    // checking the count.
    const platform::ProgramInfo info{
        .name = "mkdata", .version = "1.0", .usage = kUsage, .min_args = 1, .max_args = 1, .tool = true};
    return platform::run(argc, argv, info, MakeDataSet);
}
