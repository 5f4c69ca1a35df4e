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
// Level := a new header holding Kopf, then the five lists created empty in the
// order Ebenen, Pattern, Sign, Plat, Wesen (the previous ones are not freed).
void Start_Level(const TLevel& Kopf);

// The Nr-th node of a list (from 1) from its sentinels; nil when Nr names none
// or the list does not exist.
template <class T> T* Nth(T* Anfang, T* Ende, Integer Nr) {
    if (Anfang == nullptr || Nr < 1) return nullptr;
    T* E = Anfang;
    for (Integer i = 0; i < Nr; ++i) {
        E = E->Next;
        if (E == Ende) return nullptr;
    }
    return E;
}

void Sign_List_Insert(PSign Was);
void Wesen_List_Insert(PWesen Was);
void Plat_List_Insert(PPlat Was);
void Pattern_List_Insert(PPGrafik Was);
void Ebenen_List_Insert(PEbene Was);

// A node taken out of its list whole (the Nr-th, from 1; nil when Nr names
// none), and a node put back as the Nr-th (after the last one when the list is
// shorter). The caller owns a node while it is out. For the editor's undo.
template <class T> T* List_Take(T* Anfang, T* Ende, Integer Nr);
template <class T> void List_Put(T* Anfang, T* Ende, Integer Nr, T* Was);
// A record that is in no list released with what it owns (pictures, tiles, a
// cell map sized from Level); Was := nil. Nothing for nil.
void Release_Record(PSign& Was);
void Release_Record(PWesen& Was);
void Release_Record(PHeld& Was);
void Release_Record(PPlat& Was);  // the editor's: with the switch and platform pictures
void Release_Record(PPGrafik& Was);
void Release_Record(PEbene& Was);

void Sign_List_Kill(Integer Nr);
void Wesen_List_Kill(Integer Nr);
void Plat_List_Kill(Integer Nr);  // the editor's: releases the switch and platform pictures

// Each "..._Done" leaves its anchors nil; a list whose anchors are nil is
// already done. The layers' cell maps are sized from Level, which must still
// exist when Ebenen_List_Done runs.
void Sign_List_Done();
void Wesen_List_Done();
void Plat_List_Done();  // the editor's: releases the pictures
void Pattern_List_Done();
void Ebenen_List_Done();

// An entity's cel picture from the plain name Name (no path): a new header
// with its pixel block, or nil when the name is not plain or the picture is
// missing or unreadable.
TCel LoadEntityPic(const std::string& Name);
// Releases a cel: its pixel block, then its header; Cel becomes nil. Nothing for nil.
void FreeCel(TCel& Cel);

// The game's variants: platforms without pictures; the level without the hero.
void Game_Plat_List_Done();
void Game_Kill_Level();
// The editor's: the level (platform pictures included), the hero with its
// picture (Held := nil), Level_Da and Level_Geaendert cleared.
void Kill_Level();
// The hero with his edit picture released; Held := nil. Nothing without a hero.
void Release_Held();
// The level's lists and header, platform pictures included; the hero, Level_Da
// and Level_Geaendert stay.
void Kill_Level_Without_Hero();

// A level of dX x dY cells can be held: 1 to 32767 cells.
bool LevelSizeValid(Word dX, Word dY);
// Size in bytes of a layer's cell map: 2 x Level.dX x Level.dY (at most
// 65534 for a valid size).
Longint CellMapBytes();
// Cell (c, r) lies in the level's dX x dY map.
bool InsideMap(Longint c, Longint r);
// Cell (c, r) of a layer's map: tile number (low byte), 0 outside the map.
Byte CellTile(const TEbene& Ebene, Longint c, Longint r);
// Sets the tile number (low byte) of cell (c, r); outside the map nothing happens.
void SetCellTile(TEbene& Ebene, Longint c, Longint r, Byte Tile);
