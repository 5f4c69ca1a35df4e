#include "platform/sdl/sdl_pad.h"

namespace platform::detail {
namespace {

constexpr int kStickX = SDL_CONTROLLER_BUTTON_MAX;
constexpr int kStickY = SDL_CONTROLLER_BUTTON_MAX + 1;
static_assert(int(kPadButtonCount) == SDL_CONTROLLER_BUTTON_MAX, "the buttons in SDL's order");

bool is_direction(PadButton button) { return button >= PadButton::DpUp && button <= PadButton::DpRight; }

}  // namespace

Pads::Pads(KeyOutput key, TextOutput text, KeyRepeat repeat)
    : key_(std::move(key)), text_(std::move(text)), timing_(repeat) {}

bool Pads::is_input(const SDL_Event& event) {
    return event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP ||
           event.type == SDL_CONTROLLERAXISMOTION;
}

void Pads::handle(const SDL_Event& event, uint64_t now, bool awaited) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: add(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: remove(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: button(event.cbutton, now, awaited); break;
        case SDL_CONTROLLERAXISMOTION: axis(event.caxis, now, awaited); break;
        default: break;
    }
}

void Pads::repeat(uint64_t now) {
    for (; repeating_ != Key::None && next_repeat_ <= now; next_repeat_ += timing_.interval)
        key_(repeating_, true, true);
}

std::optional<uint64_t> Pads::next_repeat() const {
    if (repeating_ == Key::None) return std::nullopt;
    return next_repeat_;
}

void Pads::release_all() {
    while (!held_.empty()) release(held_.begin()->first);
    stick_.clear();
}

void Pads::close() {
    release_all();
    for (const auto& [id, controller] : open_) SDL_GameControllerClose(controller);
    open_.clear();
}

void Pads::add(int device_index) {
    if (open_.count(SDL_JoystickGetDeviceInstanceID(device_index)) != 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    if (!map_) map_ = load_pad_map();
    open_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))] = controller;
}

void Pads::remove(SDL_JoystickID pad) {
    for (auto at = held_.lower_bound({pad, 0}); at != held_.end() && at->first.first == pad;
         at = held_.lower_bound({pad, 0}))
        release(at->first);
    stick_.erase(Source{pad, kStickX});
    stick_.erase(Source{pad, kStickY});
    const auto found = open_.find(pad);
    if (found == open_.end()) return;
    SDL_GameControllerClose(found->second);
    open_.erase(found);
}

void Pads::button(const SDL_ControllerButtonEvent& event, uint64_t now, bool awaited) {
    if (open_.count(event.which) == 0 || event.button >= kPadButtonCount) return;
    const Source source{event.which, event.button};
    if (event.state == SDL_PRESSED && held_.count(source) == 0) {
        press(source, PadButton(event.button), now, awaited);
    } else if (event.state == SDL_RELEASED) {
        release(source);
    }
}

// The left stick: its two axes as the D-pad's directions.
void Pads::axis(const SDL_ControllerAxisEvent& event, uint64_t now, bool awaited) {
    if (open_.count(event.which) == 0) return;
    const bool x = event.axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!x && event.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const Source source{event.which, x ? kStickX : kStickY};
    int& direction = stick_[source];
    const int now_direction = stick_direction(direction, event.value);
    if (now_direction == direction) return;
    direction = now_direction;
    release(source);
    if (now_direction == 0) return;
    const PadButton towards = x ? (now_direction < 0 ? PadButton::DpLeft : PadButton::DpRight)
                                : (now_direction < 0 ? PadButton::DpUp : PadButton::DpDown);
    press(source, towards, now, awaited);
}

// What the button does where the program is: its text, then its key held
// until the source lets go (a direction's key repeating as long).
void Pads::press(const Source& source, PadButton button, uint64_t now, bool awaited) {
    const PadAction& action = (*map_)[Byte(button)];
    const PadPress& what = awaited ? action.awaited : action.polled;
    if (!what.text.empty()) text_(what.text);
    if (what.key == Key::None) return;
    held_[source] = what.key;
    if (holders_[Byte(what.key)]++ == 0) key_(what.key, true, false);
    if (is_direction(button)) {
        repeating_ = what.key;
        next_repeat_ = now + timing_.delay;
    } else {
        repeating_ = Key::None;  // as on a keyboard: the key pressed last repeats
    }
}

void Pads::release(const Source& source) {
    const auto found = held_.find(source);
    if (found == held_.end()) return;
    const Key key = found->second;
    held_.erase(found);
    if (--holders_[Byte(key)] > 0) return;
    if (repeating_ == key) repeating_ = Key::None;
    key_(key, false, false);
}

}  // namespace platform::detail
