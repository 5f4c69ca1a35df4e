// "monitor.pic": the frame of the play screen with the fields of the three
// numbers. The game draws the view window and the digits over it.
#include <string>

#include "tools/mkdata/paint.h"

namespace {

using mkdata::Canvas;
using mkdata::Point;
using mkdata::shade;

struct Rect {
    int x, y, w, h;
};

// The view window and the digit fields (8 x 12 digits one every 9 columns).
constexpr Rect kWindow = {16, 8, 288, 160};
constexpr int kDigitTop = 178, kDigitHeight = 12, kDigitStep = 9, kDigitWidth = 8;

Rect digit_field(int first_column, int digits) {
    return {first_column - 2, kDigitTop - 2, (digits - 1) * kDigitStep + kDigitWidth + 4, kDigitHeight + 4};
}

// A black hole sunk into the panel: shadow on its top and left, light below
// and to the right.
void recess(Canvas& pic, const Rect& r) {
    pic.fill_rect(r.x - 2, r.y - 2, r.w + 4, r.h + 4, shade(mkdata::Stone, 11));
    pic.fill_rect(r.x - 2, r.y - 2, r.w + 3, r.h + 3, shade(mkdata::Stone, 2));
    pic.fill_rect(r.x - 1, r.y - 1, r.w + 2, r.h + 2, shade(mkdata::Stone, 4));
    pic.fill_rect(r.x, r.y, r.w, r.h, 0);
}

void rivet(Canvas& pic, int x, int y) {
    mkdata::fill_oval(pic, x, y, 1, 1, shade(mkdata::Stone, 11));
    pic.set(x - 1, y - 1, shade(mkdata::Stone, 14));
    pic.set(x + 1, y + 1, shade(mkdata::Stone, 3));
    pic.set(x + 2, y + 1, shade(mkdata::Stone, 4));
    pic.set(x + 1, y + 2, shade(mkdata::Stone, 4));
}

void panel(Canvas& pic) {
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) pic.set(x, y, shade(mkdata::Stone, mkdata::dither(x + y, y, 5) ? 7 : 6));
    pic.line(0, 0, 319, 0, shade(mkdata::Stone, 11));
    pic.line(0, 0, 0, 199, shade(mkdata::Stone, 11));
    pic.line(0, 199, 319, 199, shade(mkdata::Stone, 2));
    pic.line(319, 0, 319, 199, shade(mkdata::Stone, 2));
    // a groove above the number fields and a gold trim around the window
    pic.line(1, 171, 318, 171, shade(mkdata::Stone, 3));
    pic.line(1, 172, 318, 172, shade(mkdata::Stone, 10));
    const Rect& w = kWindow;
    pic.frame_rect(w.x - 4, w.y - 4, w.w + 8, w.h + 8, shade(mkdata::Gold, 7));
    pic.line(w.x - 4, w.y - 4, w.x + w.w + 3, w.y - 4, shade(mkdata::Gold, 11));
    for (Point p : {Point{5, 4}, Point{313, 4}, Point{5, 165}, Point{313, 165}, Point{5, 183}, Point{313, 183}})
        rivet(pic, p.x, p.y);
}

void label(Canvas& pic, const std::string& text, const Rect& field) {
    const int width = mkdata::text_width(text);
    const int x = field.x - 6 - width, y = kDigitTop + 2;
    mkdata::draw_text(pic, x + 1, y + 1, text, mkdata::ink());
    mkdata::draw_text(pic, x, y, text, shade(mkdata::Gold, 13));
}

bool make_monitor(const std::string& dir) {
    Canvas pic(320, 200);
    panel(pic);
    recess(pic, kWindow);
    const struct {
        const char* name;
        int column, digits;
    } kFields[] = {{"GELD", 58, 5}, {"KONTO", 159, 6}, {"LEBEN", 284, 1}};
    for (const auto& f : kFields) {
        const Rect field = digit_field(f.column, f.digits);
        recess(pic, field);
        label(pic, f.name, field);
    }
    return mkdata::write_pic(dir, "monitor.pic", pic);
}

MKDATA_ARTWORK(30, "den Spielrahmen monitor.pic", make_monitor);

}  // namespace
