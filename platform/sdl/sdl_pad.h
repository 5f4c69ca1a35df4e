// SDL's game controllers as the keyboard: every controller plugged in acts
// as one, through the keys of the mapping (platform/pad.h).
#pragma once
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <map>
#include <optional>

#include "platform/pad.h"

namespace platform::detail {

class Pads {
public:
    Pads(PadKeys::KeyOutput key, PadKeys::TextOutput text, KeyRepeat repeat);
    Pads(const Pads&) = delete;
    Pads& operator=(const Pads&) = delete;

    // A button press or stick motion (the input), for a replay to pass over.
    static bool is_input(const SDL_Event& event);
    // Takes a controller event at now (SDL ticks); awaited: the program waits
    // for a character. Other events are left alone.
    void handle(const SDL_Event& event, uint64_t now, bool awaited);
    // The held direction's repeats due by now.
    void repeat(uint64_t now) { keys_.repeat(now); }
    // When the next repeat is due; none while no direction is held.
    std::optional<uint64_t> next_repeat() const { return keys_.next_repeat(); }
    // Every key the controllers hold goes up.
    void release_all() { keys_.release_all(); }
    // Releases and closes the controllers (before SDL ends).
    void close();

private:
    void add(int device_index);
    void remove(SDL_JoystickID pad);

    PadKeys keys_;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
};

}  // namespace platform::detail
