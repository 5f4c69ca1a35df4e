/*
 * Feeds SDL artificial input by two routes: key and text events are pushed straight into its
 * queue, while a virtual joystick is attached as a device whose state changes SDL itself turns
 * into events. The pad's mapping is added before its joystick is opened, and its methods then work
 * through that one handle until the destructor detaches the device.
 */
#include "platform/sdl/sdl_drive.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/sdl/sdl_keys.h"

namespace platform::drive {
namespace {

SDL_Joystick* Joystick(void* joystick) { return static_cast<SDL_Joystick*>(joystick); }

// Hands ok back so a call can be tested and reported in one expression; it has to wrap the call
// directly, since SDL_GetError tells of the latest failure.
bool Said(bool ok) {
    if (!ok) std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return ok;
}

// A mapping that names every button and axis by its own number.
std::string MappingFor(int index) {
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    std::string mapping = std::string(guid) + ",Testpad,";
    // Button 0 adds "a:b0," and, in the next loop, axis 0 adds "leftx:a0,".
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        mapping += std::string(SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b))) + ":b" +
                   std::to_string(b) + ",";
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        mapping +=
            std::string(SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(a))) + ":a" + std::to_string(a) + ",";
    return mapping;
}

}  // namespace

bool key(Key key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Only the scan code is filled in: the symbol and modifiers stay 0, so a Shift pressed before
    // does not show in this event.
    event.key.keysym.scancode = detail::sdl_scancode(key);
    return SDL_PushEvent(&event) == 1;
}

bool text(const std::string& text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event holds a fixed array, so longer text is cut to fit with its terminator.
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text.c_str());
    return SDL_PushEvent(&event) == 1;
}

std::vector<std::string> sdl_button_names() {
    std::vector<std::string> names;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        names.emplace_back(SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b)));
    return names;
}

VirtualPad::VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Testpad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // The || keeps a negative index from reaching MappingFor; either failure leaves joystick_
    // null.
    if (!Said(index >= 0) || !Said(SDL_GameControllerAddMapping(MappingFor(index).c_str()) >= 0)) return;
    joystick_ = SDL_JoystickOpen(index);
    Said(joystick_ != nullptr);
}

VirtualPad::~VirtualPad() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(Joystick(joystick_));
    // Device indices shift as joysticks come and go, so the pad is found again by its instance id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(Joystick(joystick_));
}

bool VirtualPad::button(PadButton button, bool down) {
    if (!set_state(button, down)) return false;
    SDL_JoystickUpdate();
    return true;
}

bool VirtualPad::set_state(PadButton button, bool down) {
    // The cast relies on PadButton counting in SDL's order.
    return Said(SDL_JoystickSetVirtualButton(Joystick(joystick_), int(button), down ? 1 : 0) == 0);
}

bool VirtualPad::stick(PadStick stick, int16_t value) {
    const SDL_GameControllerAxis axis =
        stick == PadStick::LeftX ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY;
    if (!Said(SDL_JoystickSetVirtualAxis(Joystick(joystick_), axis, value) == 0)) return false;
    SDL_JoystickUpdate();
    return true;
}

}  // namespace platform::drive
