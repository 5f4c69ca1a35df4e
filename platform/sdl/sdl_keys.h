// SDL's keys as the platform's keys.
#pragma once
#include <SDL2/SDL_scancode.h>

#include "platform/keymap.h"

namespace platform::detail {

// Key::None for a key the PC keyboard lacks.
Key platform_key(SDL_Scancode scancode);
// The scan code of a key; SDL_SCANCODE_UNKNOWN for Key::None.
SDL_Scancode sdl_scancode(Key key);

}  // namespace platform::detail
