/*
 * Holds the camera, frame counter, stones and picture tables that the entity steps share, and
 * turns level pixels into view positions and cells. Stage_Init sets all of that state back to zero
 * or null.
 */
#include "game/stage.h"

Integer XScreen = 0, YScreen = 0;
Word Counter = 0;
std::array<TStein, MaxSteine + 1> Steine{};
std::array<std::array<TCel, 13>, 3> HeldImage{};
std::array<std::array<TCel, 7>, 3> HaiImage{};
std::array<std::array<TCel, 11>, 3> _4711Image{};
std::array<TCel, 6> GeldImage{};
std::array<TCel, 4> SchalterImage{};
TCel SteinImage = nullptr;

// The camera's corner lands 16 pixels in: with XScreen = 100, level pixel 130 is drawn at 46.
void Draw_Centred(TCel Cel, Longint x, Longint y) { Write_Centred(Cel, x + 16 - XScreen, y + 16 - YScreen); }

void Draw_Standing(TCel Cel, Longint x, Longint y) { Write_Standing(Cel, x + 16 - XScreen, y + 16 - YScreen); }

PEbene First_Sprite_Layer() {
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if (E->Flags & CSprites) return E;
    return nullptr;
}

Byte Sprite_Cell(Longint x, Longint y) {
    const PEbene E = First_Sprite_Layer();
    return E ? CellTile(*E, x / 16, y / 16) : 0;
}

void Stage_Init() {
    XScreen = 0;
    YScreen = 0;
    Counter = 0;
    Steine = {};
    HeldImage = {};
    HaiImage = {};
    _4711Image = {};
    GeldImage = {};
    SchalterImage = {};
    SteinImage = nullptr;
}
