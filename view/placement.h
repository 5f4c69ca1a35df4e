// Placement: where the entities and their pictures go, the same in the game's
// frame and in the views: a platform's place on its path, and a cel centred
// on a point or standing on it.
#pragma once
#include "gfx/ags.h"
#include "level/level_lists.h"

Longint N(double v);  // nearest integer, halves away from zero

// The game's view window of 288 x 160 pixels, placed on the hero: its top
// left corner 144 and 100 pixels left of and above (pX, pY), kept inside the
// level of dX x dY cells (the top left winning in a level smaller than the view).
constexpr Integer GameViewWidth = 288;
constexpr Integer GameViewHeight = 160;
struct TCamera {
    Integer X = 0, Y = 0;
};
TCamera Camera_On(Integer pX, Integer pY, Word dX, Word dY);

// The centre of a moving platform at the phase of its Counter (Art 1..5;
// other kinds stay where they are).
void FollowPath(TPlat& P);

// Puts a cel on the base screen with its top-left corner at (X, Y).
using CelWriter = void (*)(Longint X, Longint Y, TCel Cel);
// Draws Cel (when there is one) centred on pixel (x, y) of the base screen,
// or standing with its bottom centre there, with Write: by default wholly
// inside or not at all.
void Write_Centred(TCel Cel, Longint x, Longint y, CelWriter Write = AGS_Write_Cel);
void Write_Standing(TCel Cel, Longint x, Longint y, CelWriter Write = AGS_Write_Cel);
