// The signs' and the creatures' steps.
#pragma once
#include "game/stage.h"

// Collects the bonuses under the hero and draws every sign with its sway.
void Schildbuerger();
// Moves and draws the creatures, then removes those marked for removal.
void WesenTliches();
