// The web build's stand-in for the two key name calls (platform/web_keynames.cpp).
#pragma once
#include <SDL2/SDL_scancode.h>

extern "C" {
const char* SDL_GetScancodeName(SDL_Scancode key);
SDL_Scancode SDL_GetScancodeFromName(const char* name);
}
