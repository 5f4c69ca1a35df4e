// The editor pictures of the entities; the game draws signs, the trap and the
// succer with them too.
#include <string>

#include "tools/mkdata/paint.h"
#include "tools/mkdata/sprites.h"

namespace sprites {
namespace {

using mkdata::Canvas;
using mkdata::Point;
using mkdata::shade;

// A board is filled and framed one and two pixels in from its edges, which leaves an empty border
// for the outline drawn last.
constexpr int kBoardWidth = 36, kBoardHeight = 14;
constexpr int kCreatureSize = 24;

// A sign board with its name in large capitals.
Canvas board(const std::string& text, mkdata::Ramp ramp) {
    Canvas figure(kBoardWidth, kBoardHeight);
    figure.fill_rect(1, 1, kBoardWidth - 2, kBoardHeight - 2, shade(ramp, 7));
    mkdata::rim_light(figure, 3);
    figure.frame_rect(2, 2, kBoardWidth - 4, kBoardHeight - 4, shade(ramp, 5));
    // Centres the caption: a text 20 pixels wide starts at x = 8. The dark copy, one pixel right
    // and down, goes first so that the light one covers it and only a shadow edge remains.
    const int x = (kBoardWidth - mkdata::text_width(text)) / 2;
    mkdata::draw_text(figure, x + 1, 4, text, shade(ramp, 3));
    mkdata::draw_text(figure, x, 3, text, shade(mkdata::Grey, 15));
    mkdata::outline(figure, mkdata::ink());
    return figure;
}

Canvas bonus() {
    // Starts from a coin frame and adds highlights: four pixels around (13, 2), whose centre keeps
    // the coin's own colour, and a single one at (1, 12).
    Canvas figure = coin(1);
    for (Point p : {Point{13, 1}, Point{12, 2}, Point{14, 2}, Point{13, 3}, Point{1, 12}})
        figure.set(p.x, p.y, shade(mkdata::Grey, 15));
    return figure;
}

// The falling trap: a heavy iron weight with a ring on top.
Canvas weight() {
    Canvas figure(kCreatureSize, kCreatureSize);
    // Ring and body each get a canvas of their own, so that rim light and outline work on one part
    // without seeing the other. The smaller oval in colour 0 punches the ring's hole.
    Canvas ring(kCreatureSize, kCreatureSize);
    mkdata::fill_oval(ring, 12, 5, 4, 4, shade(mkdata::Stone, 7));
    mkdata::fill_oval(ring, 12, 5, 2, 2, 0);
    mkdata::rim_light(ring, 2);
    mkdata::outline(ring, mkdata::ink());
    figure.blit(ring, 0, 0);
    Canvas body(kCreatureSize, kCreatureSize);
    mkdata::fill_polygon(body, {{5, 9}, {19, 9}, {23, 23}, {1, 23}}, shade(mkdata::Stone, 5));
    mkdata::rim_light(body, 3);
    body.line(6, 12, 3, 21, shade(mkdata::Stone, 9));
    body.line(5, 11, 18, 11, shade(mkdata::Stone, 3));
    for (int x = 8; x <= 16; x += 4) body.set(x, 10, shade(mkdata::Stone, 12));
    figure.blit(body, 0, 0);
    // The body's lower corners lie on row 23, the last one. Moving the figure up a row frees that
    // row for the outline, which therefore has to come after the shift.
    Canvas done(kCreatureSize, kCreatureSize);
    done.blit(figure, 0, -1);
    mkdata::outline(done, mkdata::ink());
    return done;
}

// The money eater: a round flier with a coin slot and a hungry mouth.
Canvas succer() {
    Canvas figure(kCreatureSize, kCreatureSize);
    Canvas wings(kCreatureSize, kCreatureSize);
    // The wings reach in to x = 6 and x = 18, under the body's oval (4 to 20), so the body must be
    // blitted after them to hide the joints.
    mkdata::fill_polygon(wings, {{6, 11}, {1, 9}, {2, 13}, {1, 17}, {6, 15}}, shade(mkdata::Pink, 6));
    mkdata::fill_polygon(wings, {{18, 11}, {23, 9}, {22, 13}, {23, 17}, {18, 15}}, shade(mkdata::Pink, 6));
    figure.blit(wings, 0, 0);
    Canvas body(kCreatureSize, kCreatureSize);
    mkdata::fill_oval(body, 12, 13, 8, 8, shade(mkdata::Pink, 10));
    mkdata::rim_light(body, 2);
    mkdata::fill_oval(body, 8, 9, 1, 1, shade(mkdata::Pink, 14));
    body.line(10, 6, 14, 6, mkdata::ink());  // coin slot
    for (int ex : {9, 14}) {
        body.fill_rect(ex, 10, 2, 3, shade(mkdata::Grey, 15));
        // The pupil fills the right column of the eye's lower two rows, so both eyes look to the
        // right.
        body.set(ex + 1, 11, mkdata::ink());
        body.set(ex + 1, 12, mkdata::ink());
    }
    mkdata::fill_oval(body, 12, 17, 2, 2, mkdata::ink());
    body.fill_rect(11, 17, 3, 2, shade(mkdata::Red, 6));
    figure.blit(body, 0, 0);
    Canvas done(kCreatureSize, kCreatureSize);
    done.blit(figure, 0, -1);
    mkdata::outline(done, mkdata::ink());
    return done;
}

bool make_editor_pictures(const std::string& dir) {
    // The chain stops at the first picture that cannot be written and returns false; pictures
    // before it stay on disk.
    return mkdata::write_cel(dir, InfoSign, board("INFO", mkdata::Blue)) &&
           mkdata::write_cel(dir, StartSign, board("START", mkdata::Green)) &&
           mkdata::write_cel(dir, KombiSign, board("KOMBI", mkdata::Purple)) &&
           mkdata::write_cel(dir, BonusSign, bonus()) && mkdata::write_cel(dir, Gag, weight()) &&
           mkdata::write_cel(dir, Succer, succer()) && mkdata::write_cel(dir, Held, hero_frame(11)) &&
           mkdata::write_cel(dir, Plat, platform()) && mkdata::write_cel(dir, Schalter, lever(false));
}

MKDATA_ARTWORK(20, "die Editorbilder", make_editor_pictures);

}  // namespace
}  // namespace sprites
