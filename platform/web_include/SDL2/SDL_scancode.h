// The web build's stand-in: the compiler's SDL header has SDL 2's scancode values.
#pragma once
#include <SDL/SDL_scancode.h>
