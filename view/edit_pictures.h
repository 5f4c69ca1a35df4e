// The entities drawn with their edit pictures, as the editor's views show
// them: signs, platforms and their switches centred on their positions, the
// hero and the creatures standing on theirs, and each platform's range
// outlined.
#pragma once
#include "view/placement.h"

enum class PlatformPlace { OnTheirPaths, WhereTheyAre };

// Level pixel (ox, oy) at the base screen's top left. OnTheirPaths moves each
// platform along its path by its counter first (FollowPath). Ink is the
// colour of the ranges; Write puts a picture on the base screen.
void Draw_Edit_Pictures(Longint ox, Longint oy, PlatformPlace Place, Byte Ink, CelWriter Write = AGS_Write_Cel);

// A one-pixel outline in colour Ink between two corners in any order, in 32
// bits, into V_Base_Screen, clipped to 320 x 200.
void Draw_Outline(Longint X, Longint Y, Longint XE, Longint YE, Byte Ink);

// The lowest index of the palette's brightest colour; Old when every colour
// is black.
Byte Brightest(const TColor& Palette, Byte Old);
