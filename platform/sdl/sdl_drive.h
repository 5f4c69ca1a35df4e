// The window's backend driven as SDL would drive it, for tests: keys and
// text put into SDL's event queue, and virtual game controllers with every
// button and axis, opened as controllers through a mapping for their GUID.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keymap.h"
#include "platform/pad.h"

namespace platform::drive {

// A key going down or up, and typed text; false when SDL's queue refuses it.
bool key(Key key, bool down);
bool text(const std::string& text);

// The controller buttons' names in SDL's mappings, in SDL's order.
std::vector<std::string> sdl_button_names();

enum class PadStick { LeftX, LeftY };

// A virtual controller, plugged in while the object lives; the reason is on
// stderr when SDL refuses it, and then plugged() is false.
class VirtualPad {
public:
    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    // The control set and SDL's joysticks updated, so that its event is
    // queued as a real controller's; false when SDL refuses it.
    bool button(PadButton button, bool down);
    // Only the control's state, as a controller's hardware changes it: the
    // window sees it when it next polls its controllers. From any thread.
    bool set_state(PadButton button, bool down);
    bool stick(PadStick stick, int16_t value);

private:
    void* joystick_ = nullptr;  // SDL_Joystick
};

}  // namespace platform::drive
