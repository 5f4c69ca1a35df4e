// The platforms' step: motion along the path, carrying the hero, drawing.
#pragma once
#include "game/tak_play.h"

// The centre of a moving platform at the phase of its Counter (Art 1..5;
// other kinds stay where they are).
void FollowPath(TPlat& P);
// Moves, carries and draws every platform with its switch.
void Plattformierungen();
