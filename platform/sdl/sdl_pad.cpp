/*
 * Passes SDL's controller events on to keys_ and owns the opened controllers. Each is kept in
 * open_ under its instance id from its added event until its removal or close(), and button and
 * stick events from other ids are dropped.
 */
#include "platform/sdl/sdl_pad.h"

#include <utility>

namespace platform::detail {

// Buttons are cast to PadButton by number; this checks their count, not their order.
static_assert(int(kPadButtonCount) == SDL_CONTROLLER_BUTTON_MAX, "the buttons in SDL's order");

Pads::Pads(PadKeys::KeyOutput key, PadKeys::TextOutput text, KeyRepeat repeat)
    : keys_(std::move(key), std::move(text), repeat) {}

bool Pads::is_input(const SDL_Event& event) {
    return event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP ||
           event.type == SDL_CONTROLLERAXISMOTION;
}

void Pads::handle(const SDL_Event& event, uint64_t now, bool awaited) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: add(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: remove(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (open_.count(event.cbutton.which) != 0)
                keys_.button(event.cbutton.which, PadButton(event.cbutton.button), event.cbutton.state == SDL_PRESSED,
                             now, awaited);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const SDL_ControllerAxisEvent& axis = event.caxis;
            // Only the left stick's two axes pass; triggers and the right stick are ignored.
            const bool x = axis.axis == SDL_CONTROLLER_AXIS_LEFTX;
            if (open_.count(axis.which) != 0 && (x || axis.axis == SDL_CONTROLLER_AXIS_LEFTY))
                keys_.stick(axis.which, x, axis.value, now, awaited);
            break;
        }
        default: break;
    }
}

// Has to run before SDL_Quit, while the controllers can still be closed.
void Pads::close() {
    keys_.release_all();
    for (const auto& [id, controller] : open_) SDL_GameControllerClose(controller);
    open_.clear();
}

void Pads::add(int device_index) {
    // An added event carries a device index, a removed one an instance id. A pad already open is
    // skipped, as SDL counts openings and remove() closes once.
    if (open_.count(SDL_JoystickGetDeviceInstanceID(device_index)) != 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    keys_.plugged();
    open_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))] = controller;
}

void Pads::remove(SDL_JoystickID pad) {
    keys_.unplugged(pad);
    const auto found = open_.find(pad);
    if (found == open_.end()) return;
    SDL_GameControllerClose(found->second);
    open_.erase(found);
}

}  // namespace platform::detail
