// Game controllers as the keyboard: which key each button presses, read from
// a mapping file, and the stick's dead zone.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keymap.h"

namespace platform {

// A controller's buttons, in the order and with the names of the
// controller mappings (any case).
enum class PadButton : Byte {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpUp,
    DpDown,
    DpLeft,
    DpRight,
    Misc1,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
};
constexpr Byte kPadButtonCount = Byte(PadButton::Touchpad) + 1;

std::string_view pad_button_name(PadButton button);
std::optional<PadButton> pad_button_named(std::string_view name);

// What a button does in one situation: types text, then holds key down
// while the button is held. None and "": nothing.
struct PadPress {
    std::string text;
    Key key = Key::None;
    bool operator==(const PadPress& other) const { return text == other.text && key == other.key; }
};

// What a button does while the program polls the keys (the game) and while
// it waits for a character (menus, boxes, the editor's tile mode).
struct PadAction {
    PadPress polled, awaited;
    bool operator==(const PadAction& other) const { return polled == other.polled && awaited == other.awaited; }
};

using PadMap = std::array<PadAction, kPadButtonCount>;

// A jumps (Ctrl) and is Enter; B throws (Alt) and is Escape; X throws; Y
// types "*.lvl" and Enter; Back and Start are Escape; the D-pad the cursor keys.
PadMap default_pad_map();

// The mapping file: "BUTTON = WHAT" or "BUTTON = WHAT | WHAT" (in the game
// | where a character is awaited), WHAT a key name of the input scripts, a
// text in double quotes with or without a key after it, or nothing. Lines
// starting with # and empty lines are skipped. Every other line changes
// defaults; a line that cannot be read changes nothing and gets a message
// ("Zeile N: ...") in errors.
PadMap read_pad_map(const std::string& text, std::vector<std::string>& errors);

// The mapping file in the user's data directory.
inline constexpr const char* kPadMapFile = "pad.txt";
// The mapping of kPadMapFile in the current directory; the defaults without
// one. Its bad lines, and why it cannot be read, are named on stderr.
PadMap load_pad_map();

// The stick's direction on one axis (-1, 0, 1) after value, given the one
// before: it leaves the dead zone at kStickPress of full deflection and
// comes back below kStickRelease.
constexpr int32_t kStickFull = 32767;
constexpr int32_t kStickPress = kStickFull * 30 / 100;
constexpr int32_t kStickRelease = kStickFull * 20 / 100;
int stick_direction(int before, int32_t value);

// The buttons with what they do, for --help and the README (UTF-8).
std::string pad_help_text();

namespace detail {

// How a held key repeats: the first repeat after delay, then every interval (ms).
struct KeyRepeat {
    uint64_t delay = 660, interval = 40;
};

// The pads of a backend as one keyboard: their buttons and left sticks
// press the keys of the mapping (read at the first input), a key held by
// several going up when the last lets go. A backend names its pads by
// numbers of its own.
class PadKeys {
public:
    // A key goes down (again: repeat) or up; text is typed.
    using KeyOutput = std::function<void(Key key, bool down, bool repeat)>;
    using TextOutput = std::function<void(const std::string& text)>;

    PadKeys(KeyOutput key, TextOutput text, KeyRepeat repeat);

    // A pad comes: the first reads the mapping (naming its faults on stderr).
    void plugged() { map(); }
    // A button of pad goes down or up at now (ms); awaited: the program
    // waits for a character.
    void button(int pad, PadButton button, bool down, uint64_t now, bool awaited);
    // An axis of pad's left stick (x or y, -kStickFull..kStickFull) moves.
    void stick(int pad, bool x, int32_t value, uint64_t now, bool awaited);
    // The pad is gone: the keys it holds go up.
    void unplugged(int pad);
    // The held direction's repeats due by now.
    void repeat(uint64_t now);
    // When the next repeat is due; none while no direction is held.
    std::optional<uint64_t> next_repeat() const;
    // Every key the pads hold goes up.
    void release_all();

private:
    // A control of one pad: a button, or an axis of the left stick.
    using Source = std::pair<int, int>;

    const PadMap& map();
    void press(const Source& source, PadButton button, uint64_t now, bool awaited);
    void release(const Source& source);

    KeyOutput key_;
    TextOutput text_;
    KeyRepeat timing_;
    std::optional<PadMap> map_;  // read when needed first
    std::map<Source, Key> held_;
    std::map<Source, int> stick_;  // an axis's direction
    std::array<int, kKeyCount> holders_{};
    Key repeating_ = Key::None;
    uint64_t next_repeat_ = 0;
};

}  // namespace detail
}  // namespace platform
