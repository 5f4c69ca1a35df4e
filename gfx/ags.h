// AGS: the 320 x 200 x 256 mode, the palette, and the blitters. Everything is
// drawn into the base screen V_Base_Screen: the visible screen or a
// 64000-byte buffer of the same shape.
#pragma once
#include <cstdint>

#include "gfx/atv.h"

extern Byte* V_Base_Screen;  // buffer the sprite, tile and cel operations draw into
extern Byte* PSchirm;        // the visible screen
extern Word PSchmier;        // VMM handle of the scratch screen (allocated by Tak_Typs)
extern Byte Ags_OldMode;
extern bool Ags_Vga;

bool AGS_Vga_On();
bool AGS_Vga_Off();
void AGS_Write_Dac(const TColor& Dac);
void AGS_Read_Dac(TColor& Dac);

// DelX x DelY sprite, rows back to back, colour 0 transparent.
void VSchreibeSp(Word X, Word Y, const Byte* Source, Word DelX, Word DelY);
// Opaque 16 x 16 tile, rows back to back.
void VSchreibeBS16(Word XS, Word YS, const Byte* Tile);
// A row of tiles of a tile set block (tile n at Set + 256 n): tile Numbers[i]
// at (XS + 16 i, YS) for every bit i set in Drawn. Opaque, each tile as
// VSchreibeBS16 would draw it.
void VSchreibeBS16Reihe(Word XS, Word YS, const Byte* Set, const Byte* Numbers, uint32_t Drawn);
// The same with colour 0 transparent, each tile as VSchreibeSp of 16 x 16
// would draw it.
void VSchreibeSp16Reihe(Word XS, Word YS, const Byte* Set, const Byte* Numbers, uint32_t Drawn);
// Draws the cel only when it lies wholly on the screen.
void AGS_Write_Cel(Longint X, Longint Y, TCel Cel);
// Draws the part of the cel that lies on the screen, at any position.
void AGS_Write_Cel_Clipped(Longint X, Longint Y, TCel Cel);
// dX x dY rectangle between two 320-byte-wide buffers, 16-bit words per row.
void AGS_Screen_Copy(Longint vX, Longint vY, Longint nX, Longint nY, Longint dX, Longint dY, const Byte* Quelle,
                     Byte* Ziel);
// Tile set converter: the base screen read back into cels.
void VLeseSp(Word X, Word Y, Byte* Ziel, Word DelX, Word DelY);
void AGS_Read_Cel(Word X, Word Y, TCel Cel);
bool AGS_New_Cel(TCel& Cel, Word dX, Word dY);

// The blitters move 32 or 64 bytes at a time where the processor can (so
// after Ags_Init); AGS_Wide_Moves(false) holds them to the 16-byte moves of
// any x86-64. The pixels drawn are the same.
void AGS_Wide_Moves(bool On);

void Ags_Init();
