/*
 * Moves, animates and draws the hero once a frame, and flies the stones he throws. Heldentaten
 * acts on the request flags in Held: it settles the speeds first, then the picture, and only then
 * moves him pixel by pixel, probing for collisions before each pixel. pY is the first pixel row
 * below his feet. Throw fills a free slot of Steine, which Steinschlag draws and advances. The
 * probes need a non-null Held.
 */
#include "game/held.h"

#include <cstdlib>

#include "input/kbd.h"
#include "platform/platform.h"

namespace {

constexpr Integer WalkSpeed = 4;
constexpr Integer JumpSpeed = -12;
constexpr Integer FallSpeed = 8;
constexpr Integer SwitchReach = 25;  // Manhattan distance, exclusive
constexpr Integer StoneHeight = 38;  // above the feet
constexpr Word WalkFrames = 7;
constexpr Word WalkWrap = 9;  // frame 8 is skipped
constexpr Word FrameUp = 9;
constexpr Word FrameDown = 10;
constexpr Word FrameThrow = 12;

bool Solid(const TEbene& E, Longint x, Longint y) { return CellTile(E, x / 16, y / 16) != 0; }

// True when Probe holds for some sprite layer; false without sprite layers.
template <class Probe> bool AnySpriteLayer(Probe probe) {
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if ((E->Flags & CSprites) && probe(*E)) return true;
    return false;
}

// Solid at any of the three sample points (x, y - dy) of a wall probe.
bool Wall(const TEbene& E, Longint x, Longint y) {
    // The lowest sample lies one pixel above the feet so that the floor is no wall: with pY = 160
    // the floor is row 10, the samples fall in rows 9, 9 and 8.
    return Solid(E, x, y - 1) || Solid(E, x, y - 15) || Solid(E, x, y - 30);
}

bool GroundBelow() { return UntermHeld() || PlatDetect(); }

Integer Facing() { return (Held->Flags & HRechts) ? 2 : 1; }

void PressSwitches() {
    for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next) {
        if (P->AnAus) continue;
        if (std::abs(P->SchalterY - Held->pY) + std::abs(P->SchalterX - Held->pX) < SwitchReach) P->AnAus = true;
    }
}

// HWalking lasts one frame and must be set again to keep walking. Turning round goes straight to
// full speed; without the flag the speed decays 4, 3, 2, 1, 0. A Counter reaching 8 here is
// replaced by ChooseFrame before drawing.
void Walk(Integer R) {
    THeld& H = *Held;
    if (H.Flags & HWalking) {
        H.Flags &= Word(~HWalking);
        if (R == 2 && H.vX < WalkSpeed) H.vX = WalkSpeed;
        if (R == 1 && H.vX > -WalkSpeed) H.vX = -WalkSpeed;
        if ((Counter & 1) && H.vY == 0) {
            ++H.Counter;
            if (H.Counter == WalkWrap) H.Counter = 1;
        }
    } else if (H.vX > 0) {
        --H.vX;
    } else if (H.vX < 0) {
        ++H.vX;
    }
}

// A jump asked for in the air is dropped, not kept for the landing. The jump frame skips gravity,
// and since MoveUpDown moves one pixel more than the speed, a free jump climbs 13 + 12 + ... + 2 =
// 90 pixels.
void JumpOrFall() {
    THeld& H = *Held;
    const bool ground = GroundBelow();
    if ((H.Flags & HSprung) && !ground) H.Flags &= Word(~HSprung);
    if (H.Flags & HSprung) {
        H.vY = JumpSpeed;
        H.Flags &= Word(~HSprung);
        return;
    }
    if (!ground && H.vY < FallSpeed) ++H.vY;
    if (ground && H.vY > 0) H.vY = 0;
}

void ChooseFrame() {
    THeld& H = *Held;
    if (H.vY < 0)
        H.Counter = FrameUp;
    else if (H.vY > 0)
        H.Counter = FrameDown;
    else if (H.Counter > WalkFrames)
        H.Counter = 1;
}

// Runs after ChooseFrame so that its picture wins for this frame. With all slots in flight the
// flag and key are still used up, but no stone starts.
void Throw(Integer R) {
    THeld& H = *Held;
    H.Counter = FrameThrow;
    H.Flags &= Word(~HShoot);
    KBD_Scan[KBD_ALT] = false;
    for (int i = 1; i <= MaxSteine; ++i) {
        TStein& S = Steine[i];
        if (S.Aktiv) continue;
        platform::randomize();
        const double r = platform::random_real();
        S.pX = H.pX;
        S.pY = H.pY - StoneHeight;
        S.vX = R == 2 ? (H.vX + 5) + r : (H.vX - 5) - r;
        S.vY = -2.0;
        S.aY = 0.2;
        S.Aktiv = true;
        return;
    }
}

void MoveAcross() {
    THeld& H = *Held;
    if (H.vX < 0) {
        for (int step = -H.vX + 1; step > 0; --step)
            if (!LinksVomHeld()) --H.pX;
    } else if (H.vX > 0) {
        for (int step = H.vX + 1; step > 0; --step)
            if (!RechtsVomHeld()) ++H.pX;
    }
}

// Single steps matter because PlatDetect accepts only one exact pY: a 9-pixel fall in one go could
// pass a platform's top edge. A ceiling zeroes the speed, but the loop count stays fixed.
void MoveUpDown() {
    THeld& H = *Held;
    if (H.vY > 0) {
        for (int step = H.vY + 1; step > 0; --step)
            if (!GroundBelow()) ++H.pY;
    } else if (H.vY < 0) {
        for (int step = -H.vY + 1; step > 0; --step) {
            if (UebermHeld())
                H.vY = 0;
            else
                --H.pY;
        }
    }
}

void DrawHero(Integer R) {
    if (Held->Counter >= 1 && Held->Counter <= FrameThrow)
        Draw_Standing(HeldImage[R][Held->Counter], Held->pX, Held->pY);
}

// The stone has left the level sideways or downwards: nothing can stop it any more.
bool OutOfLevel(Longint x, Longint y) { return x < 0 || x >= Longint(Level->dX) * 16 || y >= Longint(Level->dY) * 16; }

}  // namespace

bool UntermHeld() {
    return AnySpriteLayer(
        [](const TEbene& E) { return Held->pY < Longint(Level->dY) * 16 && Solid(E, Held->pX, Held->pY); });
}

// The outer samples lie one pixel nearer than the side probes, so a wall he touches is no ceiling:
// beside a wall starting at x = 160 he stops at pX = 144 and samples 159.
bool UebermHeld() {
    return AnySpriteLayer([](const TEbene& E) {
        const Longint y = Held->pY - 45;
        return Solid(E, Held->pX - 15, y) || Solid(E, Held->pX, y) || Solid(E, Held->pX + 15, y);
    });
}

bool LinksVomHeld() {
    return AnySpriteLayer([](const TEbene& E) { return Held->pX <= 8 || Wall(E, Held->pX - 16, Held->pY); });
}

bool RechtsVomHeld() {
    return AnySpriteLayer(
        [](const TEbene& E) { return Held->pX >= Longint(Level->dX) * 16 - 8 || Wall(E, Held->pX + 16, Held->pY); });
}

bool PlatDetect() {
    const TCel Pic = SchalterImage[3];
    if (!Pic) return false;
    const Longint hw = Pic->dX / 2, hh = Pic->dY / 2;
    for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next)
        if (P->pX - hw < Held->pX && Held->pX < P->pX + hw && Held->pY == P->pY - hh) return true;
    return false;
}

void Heldentaten() {
    if (!Held) return;
    const Integer R = Facing();
    if (Held->Flags & HDown) PressSwitches();
    Walk(R);
    JumpOrFall();
    ChooseFrame();
    if (Held->Flags & HShoot) Throw(R);
    MoveAcross();
    MoveUpDown();
    DrawHero(R);
}

void Steinschlag() {
    const PEbene E = First_Sprite_Layer();
    for (int i = 1; i <= MaxSteine; ++i) {
        TStein& S = Steine[i];
        if (!S.Aktiv) continue;
        const Longint x = N(S.pX), y = N(S.pY);
        Draw_Centred(SteinImage, x, y);
        if (E && CellTile(*E, (x - 2) / 16, (y + 2) / 16) != 0) S.Aktiv = false;
        if (OutOfLevel(x, y)) S.Aktiv = false;
        // Speed changes before position, so a stone thrown at -2.0 first rises 1.8 pixels, and
        // about 9 in all.
        S.vY += S.aY;
        S.pY += S.vY;
        S.pX += S.vX;
    }
}
