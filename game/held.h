// The hero's step, his collision probes and the flight of his stones.
#pragma once
#include "game/stage.h"

// Solid below the feet, above the head, left or right of the hero.
bool UntermHeld();
bool UebermHeld();
bool LinksVomHeld();
bool RechtsVomHeld();
// The feet stand on the top edge of a platform.
bool PlatDetect();

// The hero's step of the frame: switches, walking, jumping, throwing, moving, drawing.
void Heldentaten();
// The stones' step of the frame: drawing, hitting the first sprite layer, flying.
void Steinschlag();
