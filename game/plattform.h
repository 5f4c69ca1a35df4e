// The platforms' step: motion along the path, carrying the hero, drawing.
#pragma once
#include "game/tak_play.h"

// Moves, carries and draws every platform with its switch.
void Plattformierungen();
