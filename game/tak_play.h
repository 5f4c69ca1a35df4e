// Tak_Play: one game of a level — the frame loop, the camera, the view, the
// numbers, and the loading of the game's sprite pictures. The frame's entity
// steps live in held.h (hero and stones), plattform.h (platforms) and wesen.h
// (signs and creatures); what they share is the stage (stage.h).
#pragma once
#include <string>

#include "game/stage.h"

// Why a game could not start or go on (the level is released then).
struct PlayResult {
    bool played = false;
    std::string message;  // names the file and what is wrong, for stderr and the log book
    std::string note;     // the same for a message box
};

// Plays level file Welchen until Escape; the three values go in and come back.
PlayResult Play(const std::string& Welchen, Integer& Geld, Integer& Konto, Integer& Leben);
void LoadGFX();
void KillGFX();
// Composes one frame with the entity steps and shows the view window; false
// (nothing drawn) when the scratch screen cannot be brought into memory.
bool Draw();
void Draw_Zahlen(Longint Geld, Longint Konto, Longint Leben);
Byte C2N(char Was);

// Steps of one frame, in the order of the frame loop.
void Place_Camera();
void Keys_To_Flags();
