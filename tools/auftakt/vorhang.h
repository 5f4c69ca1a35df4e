// Vorhang: wipes a full screen onto the visible one, even rows from the top
// down and odd rows from the bottom up, two rows every 5 ms.
#pragma once
#include <array>
#include <string>

#include "platform/platform.h"

using TVirtual = std::array<std::array<Byte, platform::kScreenWidth>, platform::kScreenHeight>;
using PVirtual = TVirtual*;
static_assert(sizeof(TVirtual) == platform::kScreenBytes);

constexpr int WischSchritte = 100;
constexpr Word WischPauseMs = 5;

extern PVirtual Virtual;  // the buffer of the running wipe, null between wipes

// Loads the .mon picture Name (its palette at once) and wipes it onto the screen.
void SwapIn(const std::string& Name);
// Wipes the screen to colour 0; the palette stays.
void SwapOut();
// Step I (0..99) of a wipe: rows 2I and 199-2I of Quelle onto the screen.
void WischSchritt(const TVirtual& Quelle, int I);

void Vorhang_Init();
