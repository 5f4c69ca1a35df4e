// VGA: the 320 x 200 x 256 mode, the display page registers and .mon pictures.
// A .mon picture is a 768-byte palette followed by 64000 pixel bytes.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "platform/types.h"

using DacType = std::array<std::array<Byte, 3>, 256>;  // 256 x (red, green, blue), 0..63
static_assert(sizeof(DacType) == 768);

constexpr size_t MonPaletteBytes = sizeof(DacType);
constexpr size_t MonPixelBytes = 64000;
constexpr size_t MonFileBytes = MonPaletteBytes + MonPixelBytes;

extern Byte AktuellerModus;  // the display mode found by VGAon
extern bool Aufgerufen;      // true between VGAon and VGAoff
extern Byte* V_Base_Screen;  // where VLoadBitMap puts pixels; the visible screen after start-up

// The register writes land on the platform's one screen; their values are kept here.
extern Byte VGA_MiscOutput;    // Miscellaneous Output register, bit 5 selects the page
extern Word VGA_StartAddress;  // CRT controller display start address

void VGAon();
void VGAoff();
void VSeite(Byte S);
void VZeigeSeite(Byte S);
// Palette entries 0..254 from the file, pixels into V_Base_Screen. A missing
// or short file leaves the unread palette entries as they are and fills the
// unread pixels with 0.
void VLoadBitMap(const std::string& FileName);

void VGA_Init();
