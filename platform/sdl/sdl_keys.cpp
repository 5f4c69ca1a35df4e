/*
 * Translates between SDL's scan codes and the platform's keys, both ways from one table of pairs,
 * so a new pair serves both directions. Scan codes name a key's position, not the symbol a layout
 * puts there: the key right of T is Key::Y on a German keyboard too, although Z is printed on it.
 * Each scan code and each key stands in the table once, so translating a listed key there and back
 * returns the same key.
 */
#include "platform/sdl/sdl_keys.h"

#include <array>

namespace platform::detail {
namespace {

// clang-format off
constexpr struct { SDL_Scancode scancode; Key key; } kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_1, Key::Digit1}, {SDL_SCANCODE_2, Key::Digit2},
    {SDL_SCANCODE_3, Key::Digit3}, {SDL_SCANCODE_4, Key::Digit4}, {SDL_SCANCODE_5, Key::Digit5},
    {SDL_SCANCODE_6, Key::Digit6}, {SDL_SCANCODE_7, Key::Digit7}, {SDL_SCANCODE_8, Key::Digit8},
    {SDL_SCANCODE_9, Key::Digit9}, {SDL_SCANCODE_0, Key::Digit0}, {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equals}, {SDL_SCANCODE_BACKSPACE, Key::Backspace}, {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_Q, Key::Q}, {SDL_SCANCODE_W, Key::W}, {SDL_SCANCODE_E, Key::E}, {SDL_SCANCODE_R, Key::R},
    {SDL_SCANCODE_T, Key::T}, {SDL_SCANCODE_Y, Key::Y}, {SDL_SCANCODE_U, Key::U}, {SDL_SCANCODE_I, Key::I},
    {SDL_SCANCODE_O, Key::O}, {SDL_SCANCODE_P, Key::P}, {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket}, {SDL_SCANCODE_RETURN, Key::Return},
    {SDL_SCANCODE_LCTRL, Key::LeftCtrl}, {SDL_SCANCODE_A, Key::A}, {SDL_SCANCODE_S, Key::S},
    {SDL_SCANCODE_D, Key::D}, {SDL_SCANCODE_F, Key::F}, {SDL_SCANCODE_G, Key::G}, {SDL_SCANCODE_H, Key::H},
    {SDL_SCANCODE_J, Key::J}, {SDL_SCANCODE_K, Key::K}, {SDL_SCANCODE_L, Key::L},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon}, {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
    {SDL_SCANCODE_GRAVE, Key::Grave}, {SDL_SCANCODE_LSHIFT, Key::LeftShift},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash}, {SDL_SCANCODE_NONUSHASH, Key::NonUsHash},
    {SDL_SCANCODE_Z, Key::Z}, {SDL_SCANCODE_X, Key::X}, {SDL_SCANCODE_C, Key::C}, {SDL_SCANCODE_V, Key::V},
    {SDL_SCANCODE_B, Key::B}, {SDL_SCANCODE_N, Key::N}, {SDL_SCANCODE_M, Key::M},
    {SDL_SCANCODE_COMMA, Key::Comma}, {SDL_SCANCODE_PERIOD, Key::Period}, {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_RSHIFT, Key::RightShift}, {SDL_SCANCODE_KP_MULTIPLY, Key::KeypadMultiply},
    {SDL_SCANCODE_LALT, Key::LeftAlt}, {SDL_SCANCODE_SPACE, Key::Space}, {SDL_SCANCODE_CAPSLOCK, Key::CapsLock},
    {SDL_SCANCODE_F1, Key::F1}, {SDL_SCANCODE_F2, Key::F2}, {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4}, {SDL_SCANCODE_F5, Key::F5}, {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7}, {SDL_SCANCODE_F8, Key::F8}, {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10}, {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock}, {SDL_SCANCODE_KP_7, Key::Keypad7},
    {SDL_SCANCODE_KP_8, Key::Keypad8}, {SDL_SCANCODE_KP_9, Key::Keypad9},
    {SDL_SCANCODE_KP_MINUS, Key::KeypadMinus}, {SDL_SCANCODE_KP_4, Key::Keypad4},
    {SDL_SCANCODE_KP_5, Key::Keypad5}, {SDL_SCANCODE_KP_6, Key::Keypad6},
    {SDL_SCANCODE_KP_PLUS, Key::KeypadPlus}, {SDL_SCANCODE_KP_1, Key::Keypad1},
    {SDL_SCANCODE_KP_2, Key::Keypad2}, {SDL_SCANCODE_KP_3, Key::Keypad3}, {SDL_SCANCODE_KP_0, Key::Keypad0},
    {SDL_SCANCODE_KP_PERIOD, Key::KeypadPeriod}, {SDL_SCANCODE_NONUSBACKSLASH, Key::NonUsBackslash},
    {SDL_SCANCODE_F11, Key::F11}, {SDL_SCANCODE_F12, Key::F12}, {SDL_SCANCODE_KP_ENTER, Key::KeypadEnter},
    {SDL_SCANCODE_RCTRL, Key::RightCtrl}, {SDL_SCANCODE_KP_DIVIDE, Key::KeypadDivide},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen}, {SDL_SCANCODE_RALT, Key::RightAlt},
    {SDL_SCANCODE_HOME, Key::Home}, {SDL_SCANCODE_UP, Key::Up}, {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_LEFT, Key::Left}, {SDL_SCANCODE_RIGHT, Key::Right}, {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_DOWN, Key::Down}, {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_INSERT, Key::Insert}, {SDL_SCANCODE_DELETE, Key::Delete}, {SDL_SCANCODE_LGUI, Key::LeftGui},
    {SDL_SCANCODE_RGUI, Key::RightGui}, {SDL_SCANCODE_APPLICATION, Key::Application},
};
// clang-format on

}  // namespace

// Looks the key up by index in an array derived from the table, so a key event costs no search.
Key platform_key(SDL_Scancode scancode) {
    // Built once, on the first call; the language makes that initialisation happen once even when
    // threads race to it.
    static const auto keys = [] {
        // The braces set every slot to the Key of value 0, and scan codes missing from the table,
        // such as SDL_SCANCODE_PAUSE, keep it. The Key::None promised for them therefore rests on
        // None having the value 0.
        std::array<Key, SDL_NUM_SCANCODES> by_scancode{};
        for (const auto& k : kSdlKeys) by_scancode[k.scancode] = k.key;
        return by_scancode;
    }();
    // The range is tested before indexing, as the array ends at SDL_NUM_SCANCODES - 1; a scan code
    // outside it gives Key::None.
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? keys[scancode] : Key::None;
}

// Walks the table from the start and returns at the first match, so a second pair for the same key
// would never be found here, though platform_key would still honour it.
SDL_Scancode sdl_scancode(Key key) {
    for (const auto& k : kSdlKeys)
        if (k.key == key) return k.scancode;
    // Reached when no pair holds the key, as for Key::None.
    return SDL_SCANCODE_UNKNOWN;
}

}  // namespace platform::detail
