/*
 * Steps and draws the signs and creatures of a level once per frame. Both are kept in lists
 * between an Anfang and an Ende node, and removal goes by position counted from 1. Schildbuerger
 * collects before it draws, so a collected bonus is not shown again; WesenTliches moves and draws
 * first and removes last. Counter paces the animation.
 */
#include "game/wesen.h"

#include <cmath>

namespace {

constexpr Integer BonusValue = 10;
constexpr Integer Sway = 5;
constexpr Integer TrapFallSpeed = 8;
constexpr Integer WalkerStep = 2;
constexpr Word BobHeight = 32;

// With the hero at (100, 200), a bonus counts from x 85 to 115 and y 153 to 199; the borders are
// exclusive.
bool Collectable(const TSign& S) {
    const THeld& H = *Held;
    return S.Art == C_Bonus_Sign && H.pX - 16 < S.pX && S.pX < H.pX + 16 && H.pY - 48 < S.pY && S.pY < H.pY;
}

void CollectBonuses() {
    Integer Nr = 1;
    for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende;) {
        const PSign Next = S->Next;
        if (Collectable(*S)) {
            Held->Punkte1 = Integer(Held->Punkte1 + BonusValue);
            // Nr stays put after a removal, because the next sign moves up into the freed
            // position.
            Sign_List_Kill(Nr);
        } else {
            ++Nr;
        }
        S = Next;
    }
}

void DrawSign(const TSign& S, Longint TmpX, Longint TmpY) {
    const TCel P = S.Art == C_Bonus_Sign ? GeldImage[Counter % 5 + 1] : S.EditPic;
    switch (S.Flags) {
        case 0: Draw_Centred(P, S.pX, S.pY); break;
        case CReLi: Draw_Centred(P, S.pX + TmpX, S.pY); break;
        case CHoRu: Draw_Centred(P, S.pX, S.pY + TmpY); break;
        case CKreis: Draw_Centred(P, S.pX + TmpX, S.pY + TmpY); break;
        default: break;
    }
}

void NiveauGag(TWesen& W) {
    const THeld& H = *Held;
    // Larger y is lower, so the hero has to be beneath. Once GFallen is set, the fall goes on even
    // if the hero steps away.
    if (!(W.Flags & GFallen) && H.pY > W.pY && W.pX - 16 < H.pX && H.pX < W.pX + 16) W.Flags |= GFallen;
    if (W.Flags & GFallen) {
        if (W.vY < TrapFallSpeed && (Counter & 1)) ++W.vY;
        W.pY = Integer(W.pY + W.vY);
        if (W.pY > Longint(Level->dY) * 16) W.Flags |= GKillNextTime;
    }
    Draw_Standing(W.EditPic, W.pX, W.pY);
}

// A walker turns where ground ends under a corner or a wall stands at a side.
bool MustTurn(const TWesen& W) {
    return Sprite_Cell(W.pX - 16, W.pY + 1) == 0 || Sprite_Cell(W.pX + 16, W.pY + 1) == 0 ||
           Sprite_Cell(W.pX - 16, W.pY - 1) != 0 || Sprite_Cell(W.pX + 16, W.pY - 1) != 0;
}

template <size_t Frames> void Walker(TWesen& W, const std::array<std::array<TCel, Frames>, 3>& Images) {
    constexpr Word Last = Frames - 1;
    if (W.R != 1 && W.R != 2) W.R = 1;
    if (MustTurn(W)) W.R = Integer(3 - W.R);
    // The picture changes every third frame; with six pictures, 6 becomes 7 and wraps to 1.
    if (Counter % 3 == 1) {
        ++W.Counter;
        if (W.Counter > Last) W.Counter = 1;
    }
    W.pX = Integer(W.R == 1 ? W.pX - WalkerStep : W.pX + WalkerStep);
    const Word Frame = W.Counter >= 1 && W.Counter <= Last ? W.Counter : 1;
    Draw_Standing(Images[W.R][Frame], W.pX, W.pY);
}

void RemoveMarked() {
    Integer Nr = 1;
    for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende;) {
        const PWesen Next = W->Next;
        if (W->Flags & GKillNextTime)
            Wesen_List_Kill(Nr);
        else
            ++Nr;
        W = Next;
    }
}

}  // namespace

void Schildbuerger() {
    CollectBonuses();
    // One sway takes about 31 frames (2 pi * 5); sine and cosine together give CKreis its circle.
    // Only the drawing moves, so pickup uses the resting place.
    const Longint TmpX = N(std::sin(Counter / 5.0) * Sway);
    const Longint TmpY = N(std::cos(Counter / 5.0) * Sway);
    for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next) DrawSign(*S, TmpX, TmpY);
}

void WesenTliches() {
    for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next) {
        switch (W->Art) {
            case G_NiveauGag: NiveauGag(*W); break;
            case G_Hai: Walker(*W, HaiImage); break;
            case G_4711: Walker(*W, _4711Image); break;
            case G_CashSuccer: Draw_Standing(W->EditPic, W->pX, W->pY - Counter % BobHeight); break;
            default: break;
        }
    }
    // Removal waits until the loop is done, as the loop still reads Next from the creature it just
    // stepped.
    RemoveMarked();
}
