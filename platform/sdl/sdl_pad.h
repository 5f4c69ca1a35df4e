// SDL's game controllers as the keyboard: every controller plugged in acts
// as one, through the keys of the mapping (platform/pad.h).
#pragma once
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/pad.h"

namespace platform::detail {

// How a held key repeats: the first repeat after delay, then every interval (ms).
struct KeyRepeat {
    uint64_t delay = 660, interval = 40;
};

class Pads {
public:
    // A key goes down (again: repeat) or up; text is typed.
    using KeyOutput = std::function<void(Key key, bool down, bool repeat)>;
    using TextOutput = std::function<void(const std::string& text)>;

    Pads(KeyOutput key, TextOutput text, KeyRepeat repeat);
    Pads(const Pads&) = delete;
    Pads& operator=(const Pads&) = delete;

    // A button press or stick motion (the input), for a replay to pass over.
    static bool is_input(const SDL_Event& event);
    // Takes a controller event at now (SDL ticks); awaited: the program waits
    // for a character. Other events are left alone.
    void handle(const SDL_Event& event, uint64_t now, bool awaited);
    // The held direction's repeats due by now.
    void repeat(uint64_t now);
    // When the next repeat is due; none while no direction is held.
    std::optional<uint64_t> next_repeat() const;
    // Every key the controllers hold goes up.
    void release_all();
    // Releases and closes the controllers (before SDL ends).
    void close();

private:
    // A control of one controller: a button, or an axis of the left stick.
    using Source = std::pair<SDL_JoystickID, int>;

    void add(int device_index);
    void remove(SDL_JoystickID pad);
    void button(const SDL_ControllerButtonEvent& event, uint64_t now, bool awaited);
    void axis(const SDL_ControllerAxisEvent& event, uint64_t now, bool awaited);
    void press(const Source& source, PadButton button, uint64_t now, bool awaited);
    void release(const Source& source);

    KeyOutput key_;
    TextOutput text_;
    KeyRepeat timing_;
    std::optional<PadMap> map_;  // read when the first controller comes
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::map<Source, Key> held_;
    std::map<Source, int> stick_;  // an axis's direction
    std::array<int, kKeyCount> holders_{};
    Key repeating_ = Key::None;
    uint64_t next_repeat_ = 0;
};

}  // namespace platform::detail
