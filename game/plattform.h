// The platforms' step: motion along the path, carrying the hero, drawing.
#pragma once
#include "game/stage.h"

// Moves, carries and draws every platform with its switch.
void Plattformierungen();
