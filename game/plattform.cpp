#include "game/plattform.h"

namespace {

constexpr Word PhaseWrap = 100;  // the phase runs 1..99

// A hero who stood on the top edge at (OldX, OldY) moves with the platform.
void Carry(const TPlat& P, Integer OldX, Integer OldY, Longint hw, Longint hh) {
    THeld& H = *Held;
    if (OldX - hw < H.pX && H.pX < OldX + hw && H.pY == OldY - hh) {
        H.pX = Integer(H.pX + P.pX - OldX);
        H.pY = Integer(H.pY + P.pY - OldY);
    }
}

}  // namespace

void Plattformierungen() {
    const TCel Pic = SchalterImage[3];
    const Longint hw = Pic ? Pic->dX / 2 : 0, hh = Pic ? Pic->dY / 2 : 0;
    for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next) {
        const Integer OldX = P->pX, OldY = P->pY;
        if (P->AnAus) {
            if (++P->Counter == PhaseWrap) P->Counter = 1;
            FollowPath(*P);
            Carry(*P, OldX, OldY, hw, hh);
        }
        Draw_Centred(Pic, OldX, OldY);
        Draw_Centred(SchalterImage[P->AnAus ? 2 : 1], P->SchalterX, P->SchalterY);
    }
}
