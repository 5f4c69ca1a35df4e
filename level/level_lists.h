// The open level: its header, the hero and the five sentinel lists.
#pragma once
#include "level/tak_typs.h"

extern PLevel Level;
extern PHeld Held;
extern PPGrafik Pattern_List_Anfang, Pattern_List_Ende;
extern PEbene Ebenen_List_Anfang, Ebenen_List_Ende;
extern PSign Sign_List_Anfang, Sign_List_Ende;
extern PPlat Plat_List_Anfang, Plat_List_Ende;
extern PWesen Wesen_List_Anfang, Wesen_List_Ende;
extern bool Level_Da, Level_Geaendert;

void Sign_List_Init();
void Wesen_List_Init();
void Plat_List_Init();
void Pattern_List_Init();
void Ebenen_List_Init();

void Sign_List_Insert(PSign Was);
void Wesen_List_Insert(PWesen Was);
void Plat_List_Insert(PPlat Was);
void Pattern_List_Insert(PPGrafik Was);
void Ebenen_List_Insert(PEbene Was);

void Sign_List_Kill(Integer Nr);
void Wesen_List_Kill(Integer Nr);
void Plat_List_Kill(Integer Nr);  // the editor's: releases the switch and platform pictures

void Sign_List_Done();
void Wesen_List_Done();
void Plat_List_Done();  // the editor's: releases the pictures
void Pattern_List_Done();
void Ebenen_List_Done();

// Releases a cel: its pixel block, then its header. Nothing for nil.
void FreeCel(TCel& Cel);

// The game's variants: platforms without pictures; the level without the hero.
void Game_Plat_List_Done();
void Game_Kill_Level();

// Cell (c, r) of a layer's map: tile number, 0 outside the map.
Byte CellTile(const TEbene& Ebene, Longint c, Longint r);
