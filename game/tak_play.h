// Tak_Play: one game of a level — the frame loop, the camera, the view, the
// numbers and the game's sprite pictures. The entity steps of a frame live in
// held.h (hero and stones), plattform.h (platforms) and wesen.h (signs and
// creatures); their state is the module state declared here.
#pragma once
#include <array>
#include <string>

#include "game/layer_view.h"
#include "gfx/ags.h"
#include "level/level_lists.h"

constexpr int MaxSteine = 5;

// A flying stone: centre, speed and gravity in level pixels (per frame).
struct TStein {
    double pX = 0, pY = 0;
    double vX = 0, vY = 0;
    double aX = 0;  // never set, never applied
    double aY = 0;
    bool Aktiv = false;
};

// Directions of the picture tables: 1 left, 2 right (index 0 unused, as are
// the frame indices 0).
extern Integer XScreen, YScreen;  // level pixel at the view's top-left corner
extern Word Counter;              // frame counter, never reset between games
extern std::array<TStein, MaxSteine + 1> Steine;  // 1..MaxSteine
extern std::array<std::array<TCel, 13>, 3> HeldImage;
extern std::array<std::array<TCel, 7>, 3> HaiImage;
extern std::array<std::array<TCel, 11>, 3> _4711Image;
extern std::array<TCel, 6> GeldImage;
extern std::array<TCel, 4> SchalterImage;  // 1 "s_an.cel", 2 "s_aus.cel", 3 "plat.cel"
extern TCel SteinImage;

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

// How the game draws a layer by its flags.
extern const TileStyles GameStyles;

// Helpers of the entity steps.
Longint N(double v);  // nearest integer, halves away from zero
// Puts a cel on the base screen with its top-left corner at (X, Y).
using CelWriter = void (*)(Longint X, Longint Y, TCel Cel);
// Draws Cel (when there is one) centred on pixel (x, y) of the base screen,
// or standing with its bottom centre there, with Write: by default wholly
// inside or not at all.
void Write_Centred(TCel Cel, Longint x, Longint y, CelWriter Write = AGS_Write_Cel);
void Write_Standing(TCel Cel, Longint x, Longint y, CelWriter Write = AGS_Write_Cel);
// The same at level pixel (x, y) in the game's view.
void Draw_Centred(TCel Cel, Longint x, Longint y);
void Draw_Standing(TCel Cel, Longint x, Longint y);
PEbene First_Sprite_Layer();
// Tile number of the first sprite layer at level pixel (x, y); 0 without one.
Byte Sprite_Cell(Longint x, Longint y);

// Re-initialises the module state (camera, counter, stones, picture tables).
void Tak_Play_Init();
