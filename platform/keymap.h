// Keys: SDL scancodes to scan code set 1 bytes and to the characters they type.
#pragma once
#include <SDL2/SDL_scancode.h>

#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// Make bytes of a key (E0h prefix for the grey keys); empty when the key has
// no set-1 code.
std::string make_bytes(SDL_Scancode key);
// Break bytes: the make code with bit 7 set, after the same prefix.
std::string break_bytes(SDL_Scancode key);

// The key a browser names in KeyboardEvent.code ("KeyA", "ArrowLeft", ...);
// SDL_SCANCODE_UNKNOWN for a name without one.
SDL_Scancode scancode_for_code(std::string_view code);

struct KeyState {
    bool shift = false;
    bool num_lock = true;
    bool ctrl = false;

    // Shift and Ctrl follow the presses and releases of their keys.
    void track(SDL_Scancode key, bool down);
};

// Characters a key press types on a PC through the run time: Enter 13,
// Backspace 8, Tab 9, Escape 27, extended keys as 0 and their code, a letter
// with Ctrl its control character (Ctrl+A 1 ... Ctrl+Z 26), and, when
// printable is set, the US-layout characters of the other keys.
std::string key_chars(SDL_Scancode key, KeyState state, bool printable);

}  // namespace platform
