// The X display under the SDL window: how a run ends when the window is
// destroyed under it or the display goes away.
#pragma once
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include "platform/sdl/sdl_pad.h"

namespace platform::detail {

// Before SDL opens the display: X protocol errors make the run quit (the
// window is lost; SDL's own handler, which restores the desktop's video mode,
// stays in front and then calls this one), and a lost connection, which Xlib
// does not survive, rescues what must not be lost and ends the process.
void watch_x11_display();
// Events of the X display come to the window's event loop.
void take_x11_events();
// The X window of window was destroyed by someone else (event is one of the
// display's events).
bool destroyed_under_us(const SDL_Event& event, SDL_Window* window);
// The X server's key repeat when SDL shows its windows there, else X's default.
KeyRepeat display_key_repeat();

}  // namespace platform::detail
