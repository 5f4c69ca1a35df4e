/*
 * Turns level positions into whole-pixel drawing positions, keeping no state between calls.
 * Camera_On limits the view's corner to the level, FollowPath computes a platform's place afresh
 * from its bounds and Counter, and the two writers turn an anchor point into a cel's top-left
 * corner.
 */
#include "view/placement.h"

#include <cmath>

namespace {

constexpr double FullTurn = 6.28;

}  // namespace

Longint N(double v) { return Longint(std::lround(v)); }

TCamera Camera_On(Integer pX, Integer pY, Word dX, Word dY) {
    TCamera C{Integer(pX - GameViewWidth / 2), Integer(pY - 100)};
    if (C.X < 0) C.X = 0;
    if (C.Y < 0) C.Y = 0;
    // A level 40 cells wide gives 640 - 288 = 352, so a hero at pX 600 gets 352 instead of 456.
    const Word MaxX = Word(dX * 16 - GameViewWidth);
    const Word MaxY = Word(dY * 16 - GameViewHeight);
    if (C.X > MaxX) C.X = Integer(MaxX);
    if (C.Y > MaxY) C.Y = Integer(MaxY);
    return C;
}

// With minX 100 and maxX 201, hx is 50 and mx 150: for C_LR, Counter 0 gives pX 150, 25 gives 200
// and 75 gives 100, while pY keeps its value.
void FollowPath(TPlat& P) {
    const Integer hx = Integer((P.maxX - P.minX) / 2), mx = Integer(hx + P.minX);
    const Integer hy = Integer((P.maxY - P.minY) / 2), my = Integer(hy + P.minY);
    const double t = P.Counter / 100.0 * FullTurn;
    const double s = std::sin(t), c = std::cos(t);
    switch (P.Art) {
        case C_LR: P.pX = Integer(N(mx + hx * s)); break;
        case C_HR: P.pY = Integer(N(my + hy * s)); break;
        case C_LoRu:
            P.pX = Integer(N(mx + hx * s));
            P.pY = Integer(N(my + hy * s));
            break;
        case C_RoLu:
            P.pX = Integer(N(mx - hx * s));
            P.pY = Integer(N(my + hy * s));
            break;
        // Cosine on y starts the circle at maxY; a quarter turn later, at Counter 25, the platform
        // is at its greatest x.
        case C_Kreis:
            P.pX = Integer(N(mx + hx * s));
            P.pY = Integer(N(my + hy * c));
            break;
        default: break;
    }
}

void Write_Centred(TCel Cel, Longint x, Longint y, CelWriter Write) {
    if (Cel) Write(x - Cel->dX / 2, y - Cel->dY / 2, Cel);
}

// A cel 20 high standing at y = 100 fills rows 80 to 99, so y is the first row beneath it.
void Write_Standing(TCel Cel, Longint x, Longint y, CelWriter Write) {
    if (Cel) Write(x - Cel->dX / 2, y - Cel->dY, Cel);
}
