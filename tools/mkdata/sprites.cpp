/*
 * Paints the hero, the walking and hopping creatures and a few small objects, and writes them as
 * cels. A figure is built from back to front: parts are drawn on canvases of the figure's full
 * size and laid over one another, usually through add_part, which also shades and edges them;
 * inked then puts the last outline round the whole. Frame numbers start at 1 and become a pose
 * through sine functions, a switch or a table. make_sprites goes through the pictures, stops at
 * the first failed write, and stores hero and creatures both as drawn and mirrored.
 */
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "tools/mkdata/paint.h"

namespace sprites {
namespace {

using mkdata::Canvas;
using mkdata::Point;
using mkdata::shade;

int round_to_int(double v) { return int(std::lround(v)); }

// The middle joint of a two-piece limb from root to end, bent to the right
// (side +1) or to the left (side -1).
Point joint(Point root, Point end, double upper, double lower, int side) {
    const double dx = end.x - root.x, dy = end.y - root.y;
    // The floor avoids a division by zero when root and end coincide; the direction is then 0 and
    // the joint falls on root.
    const double d = std::max(1e-6, std::hypot(dx, dy));
    // Stops short of the full length, so an end out of reach gives an almost straight limb whose
    // joint lies on the line to the end.
    const double reach = std::min(d, upper + lower - 1e-3);
    // Law of cosines: how far along the line the joint lies; out is its distance from that line. A
    // hip at (16, 29), an ankle at (16, 41) and two pieces of 7 give along = 6 and out = 3.6, so
    // with side +1 the knee lands at (20, 35).
    const double along = (upper * upper - lower * lower + reach * reach) / (2 * reach);
    const double out = std::sqrt(std::max(0.0, upper * upper - along * along));
    const double ux = dx / d, uy = dy / d;
    double px = -uy, py = ux;
    if ((px >= 0 ? 1 : -1) != side) {
        px = -px;
        py = -py;
    }
    return {round_to_int(root.x + ux * along + px * out), round_to_int(root.y + uy * along + py * out)};
}

// Shades a part, gives it an edge of its own and lays it over the figure.
void add_part(Canvas& figure, Canvas part, Byte edge) {
    // Light before edge: rim_light finds the rim by its transparent neighbours, which the edge
    // would fill, and the edge colour itself has to stay unshaded.
    mkdata::rim_light(part, 1);
    mkdata::outline(part, edge);
    figure.blit(part, 0, 0);
}

// A finished sprite: the whole figure outlined in ink.
Canvas inked(Canvas figure) {
    mkdata::outline(figure, mkdata::ink());
    return figure;
}

// ---------------------------------------------------------------- hero

// Facing right; the feet rest on the bottom row, the body is centred on x 16.
struct HeroPose {
    Point near_foot, far_foot;  // ankles
    Point near_hand, far_hand;
    // Moves hip, shoulder, body and head, but not feet or hands, so a bob bends or stretches the
    // limbs and the feet stay where they are.
    int bob = 0;  // body offset, up is negative
};

constexpr int kHeroCentre = 16;
// The boot takes rows 41 to 43 and its edge row 44, the last one of the canvas.
constexpr int kAnkleY = 41;

HeroPose walk_pose(int frame) {
    // Seven frames to a full cycle, so the one after 7 would equal frame 1.
    const double phase = 2 * std::numbers::pi * (frame - 1) / 7;
    const double s = std::sin(phase), c = std::cos(phase);
    // A foot moves up to 6 pixels either way. Lift is the cosine to the swing's sine, thus
    // positive while the foot goes forward; on the way back max keeps it on the ground.
    auto foot = [](double swing, double lift) {
        return Point{kHeroCentre + round_to_int(6 * swing), kAnkleY - round_to_int(3 * std::max(0.0, lift))};
    };
    HeroPose pose;
    pose.near_foot = foot(s, c);
    pose.far_foot = foot(-s, -c);
    // Each hand swings against the foot of its own side. In frame 3, s is 0.97: near foot at x 22,
    // near hand at x 10.
    pose.near_hand = {kHeroCentre + 1 - round_to_int(7 * s), 29};
    pose.far_hand = {kHeroCentre + 1 + round_to_int(7 * s), 29};
    pose.bob = std::abs(s) < 0.5 ? -1 : 0;
    return pose;
}

HeroPose hero_pose(int frame) {
    switch (frame) {
        case 9:  // jumping up: knee drawn up, arm reaching forward
            return {{21, 36}, {12, kAnkleY}, {26, 12}, {8, 26}, -1};
        case 10:  // falling: legs apart, arms up
            return {{20, kAnkleY - 1}, {11, kAnkleY - 2}, {25, 11}, {7, 12}, 0};
        case 11:  // standing
            return {{18, kAnkleY}, {14, kAnkleY}, {17, 31}, {15, 31}, 0};
        case 12:  // throwing: arm swung over the head
            return {{21, kAnkleY}, {11, kAnkleY}, {23, 4}, {8, 27}, 0};
        default: return walk_pose(frame == 8 ? 1 : frame);
    }
}

Canvas hero_leg(Point ankle, int bob, int dim) {
    Canvas part(HeldWidth, HeldHeight);
    const Point hip{kHeroCentre, 29 + bob};
    // The longest step of the walk, 6 across and 12 down, needs 13.4 of the 14 pixels, so the knee
    // keeps a forward bend.
    const Point knee = joint(hip, ankle, 7, 7, +1);
    const Byte trousers = shade(mkdata::Blue, 8 - dim);
    mkdata::capsule(part, hip, knee, 2, trousers);
    mkdata::capsule(part, knee, ankle, 1, trousers);
    const Byte boot = shade(mkdata::Brown, 6 - dim);
    part.fill_rect(ankle.x - 2, ankle.y, 6, 3, boot);
    part.set(ankle.x + 3, ankle.y, 0);
    part.line(ankle.x - 2, ankle.y + 2, ankle.x + 3, ankle.y + 2, shade(mkdata::Brown, 3 - dim));
    return part;
}

Canvas hero_arm(Point hand, int bob, int dim) {
    Canvas part(HeldWidth, HeldHeight);
    const Point shoulder{kHeroCentre, 20 + bob};
    // The throwing hand is 17.5 pixels from the shoulder, beyond 6 + 6. joint then sets the elbow
    // 6 along the line and the forearm spans the longer rest.
    const Point elbow = joint(shoulder, hand, 6, 6, -1);
    mkdata::capsule(part, elbow, hand, 1, shade(mkdata::Skin, 9 - dim));
    mkdata::capsule(part, shoulder, elbow, 1, shade(mkdata::Gold, 11 - dim));
    return part;
}

Canvas hero_body(int bob) {
    Canvas part(HeldWidth, HeldHeight);
    const Byte shirt = shade(mkdata::Gold, 10);
    part.fill_rect(12, 19 + bob, 9, 10, shirt);
    mkdata::fill_oval(part, 16, 20 + bob, 4, 2, shirt);
    part.line(12, 27 + bob, 20, 27 + bob, shade(mkdata::Brown, 4));
    part.line(12, 28 + bob, 20, 28 + bob, shade(mkdata::Brown, 3));
    part.fill_rect(18, 27 + bob, 2, 2, shade(mkdata::Gold, 14));
    mkdata::capsule(part, {19, 19 + bob}, {13, 26 + bob}, 0, shade(mkdata::Brown, 6));  // strap
    part.fill_rect(10, 25 + bob, 4, 5, shade(mkdata::Brown, 7));                        // stone bag
    part.line(10, 25 + bob, 13, 25 + bob, shade(mkdata::Brown, 9));
    return part;
}

Canvas hero_head(int bob) {
    Canvas part(HeldWidth, HeldHeight);
    const int cy = 10 + bob;
    const Byte skin = shade(mkdata::Skin, 10);
    part.fill_rect(14, cy + 5, 4, 4, shade(mkdata::Skin, 8));  // neck
    mkdata::fill_oval(part, 16, cy, 6, 6, skin);
    mkdata::fill_oval(part, 11, cy, 1, 3, shade(mkdata::Brown, 6));  // hair
    mkdata::fill_oval(part, 18, cy + 1, 4, 5, skin);
    const Byte cap = shade(mkdata::Red, 9);
    for (int y = cy - 8; y <= cy - 2; ++y)
        for (int x = 8; x <= 24; ++x) {
            // Upper half of an ellipse centred on the cap's lowest row: there it runs from x 9 to
            // 23, at the top it is the single pixel x 16.
            const double ex = (x - 16) / 7.0, ey = (y - (cy - 2)) / 6.0;
            if (ex * ex + ey * ey <= 1.0) part.set(x, y, cap);
        }
    part.fill_rect(19, cy - 2, 6, 2, shade(mkdata::Red, 6));    // peak
    part.fill_rect(17, cy - 6, 2, 2, shade(mkdata::Grey, 15));  // badge
    part.set(19, cy, shade(mkdata::Grey, 15));                  // eye
    part.set(20, cy, mkdata::ink());
    part.set(20, cy + 1, mkdata::ink());
    part.set(23, cy + 1, skin);                    // nose
    part.set(14, cy + 1, shade(mkdata::Skin, 7));  // ear
    part.set(14, cy + 2, shade(mkdata::Skin, 7));
    part.line(20, cy + 4, 21, cy + 4, shade(mkdata::Skin, 6));  // mouth
    return part;
}

// ---------------------------------------------------------------- walkers

Canvas hai_frame(int frame) {
    // Six frames to a cycle; the body is raised in frames 1 and 4, where s is 0 and the legs pass
    // each other.
    const double phase = 2 * std::numbers::pi * (frame - 1) / 6;
    const double s = std::sin(phase), c = std::cos(phase);
    const int bob = std::abs(s) < 0.5 ? -1 : 0;
    const Byte edge = shade(mkdata::Stone, 3);
    Canvas figure(HaiWidth, HaiHeight);
    auto leg = [&](double swing, double lift, int dim) {
        Canvas part(HaiWidth, HaiHeight);
        const Point hip{15, 16 + bob};
        const Point foot{15 + round_to_int(4 * swing), 20 - round_to_int(2 * std::max(0.0, lift))};
        mkdata::capsule(part, hip, foot, 1, shade(mkdata::Stone, 8 - dim));
        part.fill_rect(foot.x - 2, foot.y, 6, 2, shade(mkdata::Red, 9 - dim));
        part.line(foot.x - 2, foot.y + 2, foot.x + 3, foot.y + 2, shade(mkdata::Grey, 14 - dim));
        return part;
    };
    const int flap = frame % 3 == 0 ? 1 : 0;
    Canvas tail(HaiWidth, HaiHeight);
    mkdata::fill_polygon(tail, {{7, 8 + bob}, {0, 1 + bob + flap}, {3, 10 + bob}, {0, 18 + bob - flap}, {7, 13 + bob}},
                         shade(mkdata::Stone, 8));
    add_part(figure, tail, edge);
    Canvas fin(HaiWidth, HaiHeight);
    mkdata::fill_polygon(fin, {{11, 6 + bob}, {19, 6 + bob}, {12, 1 + bob}, {10, 0 + bob}}, shade(mkdata::Stone, 9));
    add_part(figure, fin, edge);
    add_part(figure, leg(-s, -c, 2), edge);

    Canvas body(HaiWidth, HaiHeight);
    const Byte skin = shade(mkdata::Stone, 10);
    mkdata::fill_oval(body, 15, 11 + bob, 10, 6, skin);
    mkdata::fill_oval(body, 23, 11 + bob, 7, 5, skin);
    const Byte belly = shade(mkdata::Grey, 13);
    // Recolours the pixels that still have the skin colour, so it has to run before add_part,
    // whose rim light changes some of them. Starting at x 8 leaves the rear end in the skin
    // colour.
    for (int y = 13 + bob; y < HaiHeight; ++y)
        for (int x = 8; x < HaiWidth; ++x)
            if (body.get(x, y) == skin) body.set(x, y, belly);
    add_part(figure, body, edge);
    figure.line(17, 9 + bob, 17, 11 + bob, shade(mkdata::Stone, 7));  // gills
    figure.line(19, 9 + bob, 19, 11 + bob, shade(mkdata::Stone, 7));
    figure.fill_rect(24, 7 + bob, 3, 3, shade(mkdata::Grey, 15));  // eye
    figure.fill_rect(25, 8 + bob, 2, 2, mkdata::ink());
    figure.line(23, 6 + bob, 27, 7 + bob, mkdata::ink());    // brow
    figure.line(20, 14 + bob, 29, 13 + bob, mkdata::ink());  // grin
    for (int x = 22; x <= 28; x += 2) figure.set(x, 15 + bob, shade(mkdata::Grey, 15));
    Canvas pectoral(HaiWidth, HaiHeight);
    mkdata::fill_polygon(pectoral, {{11, 13 + bob}, {17, 13 + bob}, {9, 17 + bob}}, shade(mkdata::Stone, 9));
    add_part(figure, pectoral, edge);
    add_part(figure, leg(s, c, 0), edge);
    return inked(figure);
}

// A jelly that hops: squashed on the ground, stretched when it leaves and
// lands, round at the top of the hop.
Canvas hopper_frame(int frame) {
    struct Shape {
        int height, rx, ry;
    };
    // rx * ry stays between 84 and 90, so the jelly seems to keep its size while it changes shape.
    static constexpr Shape kShapes[10] = {{0, 12, 7},  {2, 8, 11}, {6, 9, 10}, {9, 10, 9}, {11, 10, 9},
                                          {11, 10, 9}, {9, 10, 9}, {6, 9, 10}, {2, 8, 11}, {0, 11, 8}};
    const Shape& shape = kShapes[frame - 1];
    // On the ground the body ends in row 30, with row 31 left for the outline. Frame 2 has bottom
    // 28, cy 17 and its top in row 6.
    const int cx = 15, bottom = 30 - shape.height, cy = bottom - shape.ry;
    Canvas figure(Wesen4711Width, Wesen4711Height);

    Canvas sprout(Wesen4711Width, Wesen4711Height);
    const int top = cy - shape.ry;
    sprout.line(cx, top, cx - 1, top - 3, shade(mkdata::Forest, 8));
    mkdata::fill_polygon(sprout, {{cx - 1, top - 3}, {cx + 3, top - 6}, {cx + 6, top - 5}, {cx + 2, top - 2}},
                         shade(mkdata::Green, 10));
    add_part(figure, sprout, shade(mkdata::Forest, 4));

    Canvas body(Wesen4711Width, Wesen4711Height);
    mkdata::fill_oval(body, cx, cy, shape.rx, shape.ry, shade(mkdata::Purple, 9));
    // Shades the bare body before highlight, eyes and mouth, which must keep their flat colours.
    mkdata::rim_light(body, 2);
    mkdata::fill_oval(body, cx - shape.rx / 2, cy - shape.ry / 2, 2, 1, shade(mkdata::Purple, 14));
    body.set(cx - shape.rx / 2 - 1, cy - shape.ry / 2, shade(mkdata::Grey, 15));
    for (int ex : {cx + 2, cx + 6}) {
        body.fill_rect(ex, cy - 4, 3, 4, shade(mkdata::Grey, 15));
        body.fill_rect(ex + 2, cy - 3, 1, 2, mkdata::ink());
    }
    body.line(cx + 3, cy + 3, cx + 6, cy + 3, mkdata::ink());
    body.set(cx + 2, cy + 2, mkdata::ink());
    body.set(cx + 7, cy + 2, mkdata::ink());
    figure.blit(body, 0, 0);
    return inked(figure);
}

// ---------------------------------------------------------------- small things

Canvas stone() {
    // The ink outline is part of the rows, as the 8 x 8 picture has no free border in which inked
    // could add one.
    return mkdata::from_rows(
        {"..####..", ".#hlmm#.", "#hlmmmd#", "#lmmmmd#", "#mmmmdd#", "#mmmddd#", ".#dddd#.", "..####.."},
        {{'#', mkdata::ink()},
         {'h', shade(mkdata::Stone, 15)},
         {'l', shade(mkdata::Stone, 12)},
         {'m', shade(mkdata::Stone, 9)},
         {'d', shade(mkdata::Stone, 6)}});
}

}  // namespace

Canvas hero_frame(int frame) {
    const HeroPose pose = hero_pose(frame);
    Canvas figure(HeldWidth, HeldHeight);
    // Painting order is depth: the far limbs, two shades darker, lie behind the body, and the near
    // arm comes last so that a throw passes in front of the head.
    add_part(figure, hero_arm(pose.far_hand, pose.bob, 2), shade(mkdata::Brown, 2));
    add_part(figure, hero_leg(pose.far_foot, pose.bob, 2), shade(mkdata::Blue, 3));
    add_part(figure, hero_body(pose.bob), shade(mkdata::Gold, 5));
    add_part(figure, hero_leg(pose.near_foot, pose.bob, 0), shade(mkdata::Blue, 3));
    add_part(figure, hero_head(pose.bob), shade(mkdata::Skin, 4));
    add_part(figure, hero_arm(pose.near_hand, pose.bob, 0), shade(mkdata::Brown, 2));
    return inked(figure);
}

Canvas platform() {
    Canvas figure(PlatWidth, PlatHeight);
    const Byte steel = shade(mkdata::Stone, 10);
    figure.fill_rect(1, 0, PlatWidth - 2, 5, steel);
    figure.line(1, 0, PlatWidth - 2, 0, shade(mkdata::Stone, 14));
    figure.line(1, 4, PlatWidth - 2, 4, shade(mkdata::Stone, 6));
    for (int x = 4; x < PlatWidth - 2; x += 8) figure.set(x, 2, shade(mkdata::Stone, 15));
    // Bands three pixels wide that shift left by one each row: in row 5, x 2 and 3 are grey and x
    // 4 to 6 gold.
    for (int x = 2; x < PlatWidth - 2; ++x)
        for (int y = 5; y < 8; ++y)
            figure.set(x, y, ((x + y) / 3) % 2 ? shade(mkdata::Gold, 10) : shade(mkdata::Grey, 3));
    for (int nozzle : {8, PlatWidth - 14}) {
        mkdata::fill_polygon(figure, {{nozzle, 8}, {nozzle + 6, 8}, {nozzle + 5, 10}, {nozzle + 1, 10}},
                             shade(mkdata::Stone, 6));
        figure.line(nozzle + 2, 10, nozzle + 3, 10, shade(mkdata::Orange, 13));
    }
    figure.set(0, 0, 0);
    figure.set(PlatWidth - 1, 0, 0);
    Canvas edged(PlatWidth, PlatHeight);
    // An ink slab behind the figure: the deck covers columns 1 to 46, so ink shows at columns 0
    // and 47 and in row 8 beside the nozzles.
    edged.fill_rect(0, 0, PlatWidth, 9, mkdata::ink());
    edged.set(0, 0, 0);
    edged.set(PlatWidth - 1, 0, 0);
    edged.blit(figure, 0, 0);
    return inked(edged);
}

Canvas lever(bool on) {
    Canvas figure(SchalterSize, SchalterSize);
    const Point pivot{7, 11};
    const Point knob = on ? Point{12, 4} : Point{3, 4};
    Canvas stick(SchalterSize, SchalterSize);
    mkdata::capsule(stick, pivot, knob, 0, shade(mkdata::Stone, 12));
    stick.fill_circle(knob.x, knob.y, 2, on ? shade(mkdata::Green, 10) : shade(mkdata::Red, 9));
    stick.set(knob.x - 1, knob.y - 1, shade(on ? mkdata::Green : mkdata::Red, 15));
    add_part(figure, stick, mkdata::ink());
    Canvas base(SchalterSize, SchalterSize);
    base.fill_rect(2, 11, 12, 4, shade(mkdata::Stone, 8));
    mkdata::fill_oval(base, 7, 11, 3, 1, shade(mkdata::Stone, 5));
    mkdata::rim_light(base, 2);
    base.fill_rect(10, 12, 2, 2, on ? shade(mkdata::Green, 14) : shade(mkdata::Red, 8));
    figure.blit(base, 0, 0);
    return inked(figure);
}

Canvas coin(int frame) {
    // Five steps of 36 degrees make half a turn, after which the coin looks the same. The half
    // widths are 6, 5, 2, 2 and 5, so frames 3 and 4 take the edge-on branch below.
    const int half_width = round_to_int(6 * std::abs(std::cos((frame - 1) * std::numbers::pi / 5)));
    Canvas figure(GeldSize, GeldSize);
    const int cx = 7, cy = 7;
    mkdata::fill_oval(figure, cx, cy, std::max(half_width, 1), 6, shade(mkdata::Gold, 6));
    if (half_width >= 3) {
        mkdata::fill_oval(figure, cx, cy, half_width - 1, 5, shade(mkdata::Gold, 10));
        mkdata::fill_oval(figure, cx, cy, half_width - 2, 4, shade(mkdata::Gold, 12));
        const int d = half_width - 3;
        // Right and bottom corners lie one further out because a polygon corner is the upper left
        // edge of a pixel: with d = 3, row 7 fills x 4 to 10, centred on 7.
        mkdata::fill_polygon(figure, {{cx, cy - 3}, {cx + d + 1, cy}, {cx, cy + 4}, {cx - d, cy}},
                             shade(mkdata::Gold, 8));
    } else {
        figure.line(cx, cy - 5, cx, cy + 5, shade(mkdata::Gold, 11));
    }
    figure.set(cx - half_width + 1, cy - 3, shade(mkdata::Gold, 15));
    figure.set(cx - half_width + 2, cy - 4, shade(mkdata::Gold, 15));
    return inked(figure);
}

namespace {

bool write_pair(const std::string& dir, const std::string& stem, int frame, const Canvas& right) {
    const std::string number = std::to_string(frame) + ".cel";
    return mkdata::write_cel(dir, stem + "_l" + number, right.mirrored()) &&
           mkdata::write_cel(dir, stem + "_r" + number, right);
}

bool make_sprites(const std::string& dir) {
    bool ok = mkdata::write_cel(dir, "stein.cel", stone()) && mkdata::write_cel(dir, "plat.cel", platform()) &&
              mkdata::write_cel(dir, "s_an.cel", lever(false)) && mkdata::write_cel(dir, "s_aus.cel", lever(true));
    for (int frame = 1; ok && frame <= 5; ++frame)
        ok = mkdata::write_cel(dir, "geld" + std::to_string(frame) + ".cel", coin(frame));
    for (int frame = 1; ok && frame <= 12; ++frame) ok = write_pair(dir, "held", frame, hero_frame(frame));
    for (int frame = 1; ok && frame <= 6; ++frame) ok = write_pair(dir, "hai", frame, hai_frame(frame));
    // The frame count must not exceed what the drawing knows: hopper_frame indexes kShapes without
    // a check, and the table has 10 entries.
    for (int frame = 1; ok && frame <= 10; ++frame) ok = write_pair(dir, "4711", frame, hopper_frame(frame));
    return ok;
}

MKDATA_ARTWORK(20, "die Sprites", make_sprites);

}  // namespace
}  // namespace sprites
