// Keys: the PC keyboard's keys with their script names, browser names, scan
// code set 1 bytes and the characters they type.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// A key of the PC keyboard (set-1 order); None for a key it lacks.
enum class Key : Byte {
    None,
    Escape,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Digit0,
    Minus,
    Equals,
    Backspace,
    Tab,
    Q,
    W,
    E,
    R,
    T,
    Y,
    U,
    I,
    O,
    P,
    LeftBracket,
    RightBracket,
    Return,
    LeftCtrl,
    A,
    S,
    D,
    F,
    G,
    H,
    J,
    K,
    L,
    Semicolon,
    Apostrophe,
    Grave,
    LeftShift,
    Backslash,
    NonUsHash,
    Z,
    X,
    C,
    V,
    B,
    N,
    M,
    Comma,
    Period,
    Slash,
    RightShift,
    KeypadMultiply,
    LeftAlt,
    Space,
    CapsLock,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    NumLock,
    ScrollLock,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadMinus,
    Keypad4,
    Keypad5,
    Keypad6,
    KeypadPlus,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad0,
    KeypadPeriod,
    NonUsBackslash,
    F11,
    F12,
    KeypadEnter,
    RightCtrl,
    KeypadDivide,
    PrintScreen,
    RightAlt,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    LeftGui,
    RightGui,
    Application,
};
constexpr Byte kKeyCount = Byte(Key::Application) + 1;

// The same name in any case (ASCII).
bool same_name(std::string_view a, std::string_view b);

// The key an input script names (any case); None for a key the PC keyboard
// lacks, nothing for a name no keyboard has.
std::optional<Key> key_named(std::string_view name);
// The name scripts and recordings give the key; empty for a key without one.
std::string_view key_name(Key key);
// The key a browser names in KeyboardEvent.code ("KeyA", "ArrowLeft", ...);
// None for a name without one.
Key key_for_code(std::string_view code);

// Make bytes of a key (E0h prefix for the grey keys); empty for None.
std::string make_bytes(Key key);
// Break bytes: the make code with bit 7 set, after the same prefix.
std::string break_bytes(Key key);

struct KeyState {
    bool shift = false;
    bool num_lock = true;
    bool ctrl = false;

    // Shift and Ctrl follow the presses and releases of their keys.
    void track(Key key, bool down);
};

// Characters a key press types on a PC through the run time: Enter 13,
// Backspace 8, Tab 9, Escape 27, extended keys as 0 and their code, a letter
// with Ctrl its control character (Ctrl+A 1 ... Ctrl+Z 26), and, when
// printable is set, the US-layout characters of the other keys.
// layout_symbol is the character the keyboard layout puts on the key (0 when
// unknown): Ctrl takes its letter when it is one of a..z, else the key's
// letter on the US layout.
std::string key_chars(Key key, KeyState state, bool printable, char32_t layout_symbol = 0);

}  // namespace platform
