/*
 * Turns trouble on the X display into an orderly end of the run. watch_x11_display installs Xlib's
 * two process-wide handlers, one leading to lose_window, the other to end_without_display.
 * destroyed_under_us sees nothing until take_x11_events has enabled SDL's raw window system
 * events, which are off by default. display_key_repeat stands apart and works on a short
 * connection of its own.
 */
#include "platform/sdl/sdl_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <string>

#include "platform/backend.h"

namespace platform::detail {
namespace {

int on_protocol_error(Display* display, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    lose_window(std::string("Das Fenster ist nicht mehr da (X-Fehler: ") + text + ")");
    return 0;
}

// Xlib ends the process when this returns.
int on_connection_lost(Display*) { end_without_display(); }

}  // namespace

void watch_x11_display() {
    XSetErrorHandler(on_protocol_error);
    XSetIOErrorHandler(on_connection_lost);
}

void take_x11_events() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool destroyed_under_us(const SDL_Event& event, SDL_Window* window) {
    if (event.type != SDL_SYSWMEVENT || window == nullptr) return false;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != DestroyNotify) return false;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the caller has filled in the SDL version it was compiled
    // against.
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
           info.info.x11.window == message.msg.x11.event.xdestroywindow.window;
}

KeyRepeat display_key_repeat() {
    KeyRepeat repeat;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0) return repeat;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return repeat;
    unsigned delay = 0, interval = 0;
    // A failed query or a zero in either value leaves the default KeyRepeat in place.
    if (XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval) && delay > 0 && interval > 0)
        repeat = {delay, interval};
    XCloseDisplay(display);
    return repeat;
}

}  // namespace platform::detail
