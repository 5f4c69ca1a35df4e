// Stage: what the entity steps of a game's frame share — the camera, the
// frame counter, the flying stones and the game's sprite pictures — and the
// sprite helpers they draw and probe with. The steps live in held.h (hero and
// stones), plattform.h (platforms) and wesen.h (signs and creatures).
#pragma once
#include <array>

#include "level/level_lists.h"
#include "view/placement.h"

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
extern Integer XScreen, YScreen;                  // level pixel at the view's top-left corner
extern Word Counter;                              // frame counter, never reset between games
extern std::array<TStein, MaxSteine + 1> Steine;  // 1..MaxSteine
extern std::array<std::array<TCel, 13>, 3> HeldImage;
extern std::array<std::array<TCel, 7>, 3> HaiImage;
extern std::array<std::array<TCel, 11>, 3> _4711Image;
extern std::array<TCel, 6> GeldImage;
extern std::array<TCel, 4> SchalterImage;  // 1 "s_an.cel", 2 "s_aus.cel", 3 "plat.cel"
extern TCel SteinImage;

// Write_Centred and Write_Standing at level pixel (x, y) in the game's view.
void Draw_Centred(TCel Cel, Longint x, Longint y);
void Draw_Standing(TCel Cel, Longint x, Longint y);
PEbene First_Sprite_Layer();
// Tile number of the first sprite layer at level pixel (x, y); 0 without one.
Byte Sprite_Cell(Longint x, Longint y);

// Re-initialises the stage (camera, counter, stones, picture tables).
void Stage_Init();
