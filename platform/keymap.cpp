#include "platform/keymap.h"

#include <array>
#include <optional>

namespace platform {
namespace {

constexpr Byte kPrefix = 0xE0;
constexpr Byte kBreak = 0x80;

struct Set1 {
    Byte code = 0;  // 0 = no code
    bool grey = false;
};

struct Entry {
    SDL_Scancode key;
    Byte code;
    bool grey;
};

constexpr Entry kSet1[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false}, {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_2, 0x03, false}, {SDL_SCANCODE_3, 0x04, false},
    {SDL_SCANCODE_4, 0x05, false}, {SDL_SCANCODE_5, 0x06, false},
    {SDL_SCANCODE_6, 0x07, false}, {SDL_SCANCODE_7, 0x08, false},
    {SDL_SCANCODE_8, 0x09, false}, {SDL_SCANCODE_9, 0x0A, false},
    {SDL_SCANCODE_0, 0x0B, false}, {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false}, {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false}, {SDL_SCANCODE_Q, 0x10, false},
    {SDL_SCANCODE_W, 0x11, false}, {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false}, {SDL_SCANCODE_T, 0x14, false},
    {SDL_SCANCODE_Y, 0x15, false}, {SDL_SCANCODE_U, 0x16, false},
    {SDL_SCANCODE_I, 0x17, false}, {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false}, {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false}, {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false}, {SDL_SCANCODE_A, 0x1E, false},
    {SDL_SCANCODE_S, 0x1F, false}, {SDL_SCANCODE_D, 0x20, false},
    {SDL_SCANCODE_F, 0x21, false}, {SDL_SCANCODE_G, 0x22, false},
    {SDL_SCANCODE_H, 0x23, false}, {SDL_SCANCODE_J, 0x24, false},
    {SDL_SCANCODE_K, 0x25, false}, {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false}, {SDL_SCANCODE_APOSTROPHE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0x29, false}, {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false}, {SDL_SCANCODE_NONUSHASH, 0x2B, false},
    {SDL_SCANCODE_Z, 0x2C, false}, {SDL_SCANCODE_X, 0x2D, false},
    {SDL_SCANCODE_C, 0x2E, false}, {SDL_SCANCODE_V, 0x2F, false},
    {SDL_SCANCODE_B, 0x30, false}, {SDL_SCANCODE_N, 0x31, false},
    {SDL_SCANCODE_M, 0x32, false}, {SDL_SCANCODE_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0x34, false}, {SDL_SCANCODE_SLASH, 0x35, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, 0x38, false}, {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false}, {SDL_SCANCODE_F1, 0x3B, false},
    {SDL_SCANCODE_F2, 0x3C, false}, {SDL_SCANCODE_F3, 0x3D, false},
    {SDL_SCANCODE_F4, 0x3E, false}, {SDL_SCANCODE_F5, 0x3F, false},
    {SDL_SCANCODE_F6, 0x40, false}, {SDL_SCANCODE_F7, 0x41, false},
    {SDL_SCANCODE_F8, 0x42, false}, {SDL_SCANCODE_F9, 0x43, false},
    {SDL_SCANCODE_F10, 0x44, false}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false}, {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x48, false}, {SDL_SCANCODE_KP_9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false}, {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x4C, false}, {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false}, {SDL_SCANCODE_KP_1, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x50, false}, {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x52, false}, {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false}, {SDL_SCANCODE_F11, 0x57, false},
    {SDL_SCANCODE_F12, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true}, {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
    {SDL_SCANCODE_RALT, 0x38, true}, {SDL_SCANCODE_HOME, 0x47, true},
    {SDL_SCANCODE_UP, 0x48, true}, {SDL_SCANCODE_PAGEUP, 0x49, true},
    {SDL_SCANCODE_LEFT, 0x4B, true}, {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, 0x4F, true}, {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true}, {SDL_SCANCODE_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, 0x53, true}, {SDL_SCANCODE_LGUI, 0x5B, true},
    {SDL_SCANCODE_RGUI, 0x5C, true}, {SDL_SCANCODE_APPLICATION, 0x5D, true},
};

const std::array<Set1, SDL_NUM_SCANCODES>& set1_table() {
    static const auto table = [] {
        std::array<Set1, SDL_NUM_SCANCODES> t{};
        for (const Entry& e : kSet1) t[e.key] = {e.code, e.grey};
        return t;
    }();
    return table;
}

Set1 set1(SDL_Scancode key) {
    if (key < 0 || key >= SDL_NUM_SCANCODES) return {};
    return set1_table()[key];
}

std::string bytes(SDL_Scancode key, Byte flag) {
    const Set1 s = set1(key);
    std::string out;
    if (s.code == 0) return out;
    if (s.grey) out += static_cast<char>(kPrefix);
    out += static_cast<char>(s.code | flag);
    return out;
}

std::string extended(Byte code) { return std::string{'\0', static_cast<char>(code)}; }

// Keys that type a character on any keyboard, or an extended code.
std::string control_chars(SDL_Scancode key, KeyState state) {
    switch (key) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return "\r";
        case SDL_SCANCODE_BACKSPACE: return "\b";
        case SDL_SCANCODE_TAB: return "\t";
        case SDL_SCANCODE_ESCAPE: return "\x1B";
        case SDL_SCANCODE_F11: return extended(133);
        case SDL_SCANCODE_F12: return extended(134);
        default: break;
    }
    const Set1 s = set1(key);
    const bool function_key = key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10;
    const bool grey_block = s.grey && s.code >= 0x47 && s.code <= 0x53;
    const bool keypad_block = !s.grey && s.code >= 0x47 && s.code <= 0x53 &&
                              s.code != 0x4A && s.code != 0x4C && s.code != 0x4E;
    if (function_key || grey_block || (keypad_block && !state.num_lock)) return extended(s.code);
    return "";
}

// US layout: the main block unshifted and shifted, and the keypad.
char printable_char(SDL_Scancode key, KeyState state) {
    static constexpr struct { SDL_Scancode key; char plain, shifted; } kKeys[] = {
        {SDL_SCANCODE_1, '1', '!'}, {SDL_SCANCODE_2, '2', '@'}, {SDL_SCANCODE_3, '3', '#'},
        {SDL_SCANCODE_4, '4', '$'}, {SDL_SCANCODE_5, '5', '%'}, {SDL_SCANCODE_6, '6', '^'},
        {SDL_SCANCODE_7, '7', '&'}, {SDL_SCANCODE_8, '8', '*'}, {SDL_SCANCODE_9, '9', '('},
        {SDL_SCANCODE_0, '0', ')'}, {SDL_SCANCODE_MINUS, '-', '_'},
        {SDL_SCANCODE_EQUALS, '=', '+'}, {SDL_SCANCODE_LEFTBRACKET, '[', '{'},
        {SDL_SCANCODE_RIGHTBRACKET, ']', '}'}, {SDL_SCANCODE_BACKSLASH, '\\', '|'},
        {SDL_SCANCODE_SEMICOLON, ';', ':'}, {SDL_SCANCODE_APOSTROPHE, '\'', '"'},
        {SDL_SCANCODE_GRAVE, '`', '~'}, {SDL_SCANCODE_COMMA, ',', '<'},
        {SDL_SCANCODE_PERIOD, '.', '>'}, {SDL_SCANCODE_SLASH, '/', '?'},
        {SDL_SCANCODE_SPACE, ' ', ' '}, {SDL_SCANCODE_KP_DIVIDE, '/', '/'},
        {SDL_SCANCODE_KP_MULTIPLY, '*', '*'}, {SDL_SCANCODE_KP_MINUS, '-', '-'},
        {SDL_SCANCODE_KP_PLUS, '+', '+'},
    };
    static constexpr char kKeypad[] = "1234567890.";  // KP_1 .. KP_PERIOD
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        return static_cast<char>((state.shift ? 'A' : 'a') + (key - SDL_SCANCODE_A));
    }
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_PERIOD) {
        return state.num_lock ? kKeypad[key - SDL_SCANCODE_KP_1] : '\0';
    }
    for (const auto& k : kKeys) {
        if (k.key == key) return state.shift ? k.shifted : k.plain;
    }
    return '\0';
}

// Browser key names with a number: the key of the first, counted on.
std::optional<SDL_Scancode> numbered_code(std::string_view code) {
    static constexpr struct { std::string_view prefix; char first, last; SDL_Scancode key; } kRuns[] = {
        {"Key", 'A', 'Z', SDL_SCANCODE_A}, {"Digit", '1', '9', SDL_SCANCODE_1},
        {"Numpad", '1', '9', SDL_SCANCODE_KP_1}, {"F", '1', '9', SDL_SCANCODE_F1}};
    for (const auto& run : kRuns) {
        if (code.size() != run.prefix.size() + 1 || !code.starts_with(run.prefix)) continue;
        const char c = code.back();
        if (c >= run.first && c <= run.last) return SDL_Scancode(run.key + (c - run.first));
    }
    return std::nullopt;
}

}  // namespace

SDL_Scancode scancode_for_code(std::string_view code) {
    static constexpr struct { std::string_view name; SDL_Scancode key; } kNames[] = {
        {"Digit0", SDL_SCANCODE_0}, {"Numpad0", SDL_SCANCODE_KP_0}, {"F10", SDL_SCANCODE_F10},
        {"F11", SDL_SCANCODE_F11}, {"F12", SDL_SCANCODE_F12}, {"Escape", SDL_SCANCODE_ESCAPE},
        {"Minus", SDL_SCANCODE_MINUS}, {"Equal", SDL_SCANCODE_EQUALS},
        {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Tab", SDL_SCANCODE_TAB},
        {"BracketLeft", SDL_SCANCODE_LEFTBRACKET}, {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
        {"Enter", SDL_SCANCODE_RETURN}, {"ControlLeft", SDL_SCANCODE_LCTRL},
        {"Semicolon", SDL_SCANCODE_SEMICOLON}, {"Quote", SDL_SCANCODE_APOSTROPHE},
        {"Backquote", SDL_SCANCODE_GRAVE}, {"ShiftLeft", SDL_SCANCODE_LSHIFT},
        {"Backslash", SDL_SCANCODE_BACKSLASH}, {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
        {"Comma", SDL_SCANCODE_COMMA}, {"Period", SDL_SCANCODE_PERIOD}, {"Slash", SDL_SCANCODE_SLASH},
        {"ShiftRight", SDL_SCANCODE_RSHIFT}, {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
        {"AltLeft", SDL_SCANCODE_LALT}, {"Space", SDL_SCANCODE_SPACE},
        {"CapsLock", SDL_SCANCODE_CAPSLOCK}, {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
        {"ScrollLock", SDL_SCANCODE_SCROLLLOCK}, {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
        {"NumpadAdd", SDL_SCANCODE_KP_PLUS}, {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
        {"NumpadEnter", SDL_SCANCODE_KP_ENTER}, {"ControlRight", SDL_SCANCODE_RCTRL},
        {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE}, {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
        {"AltRight", SDL_SCANCODE_RALT}, {"Home", SDL_SCANCODE_HOME}, {"ArrowUp", SDL_SCANCODE_UP},
        {"PageUp", SDL_SCANCODE_PAGEUP}, {"ArrowLeft", SDL_SCANCODE_LEFT},
        {"ArrowRight", SDL_SCANCODE_RIGHT}, {"End", SDL_SCANCODE_END}, {"ArrowDown", SDL_SCANCODE_DOWN},
        {"PageDown", SDL_SCANCODE_PAGEDOWN}, {"Insert", SDL_SCANCODE_INSERT},
        {"Delete", SDL_SCANCODE_DELETE}, {"MetaLeft", SDL_SCANCODE_LGUI}, {"MetaRight", SDL_SCANCODE_RGUI},
        {"ContextMenu", SDL_SCANCODE_APPLICATION},
    };
    if (const std::optional<SDL_Scancode> key = numbered_code(code)) return *key;
    for (const auto& n : kNames) {
        if (n.name == code) return n.key;
    }
    return SDL_SCANCODE_UNKNOWN;
}

void KeyState::track(SDL_Scancode key, bool down) {
    if (key == SDL_SCANCODE_LSHIFT || key == SDL_SCANCODE_RSHIFT) shift = down;
    if (key == SDL_SCANCODE_LCTRL || key == SDL_SCANCODE_RCTRL) ctrl = down;
}

std::string make_bytes(SDL_Scancode key) { return bytes(key, 0); }

std::string break_bytes(SDL_Scancode key) { return bytes(key, kBreak); }

std::string key_chars(SDL_Scancode key, KeyState state, bool printable) {
    if (state.ctrl && key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return std::string(1, static_cast<char>(1 + (key - SDL_SCANCODE_A)));
    std::string chars = control_chars(key, state);
    if (chars.empty() && printable) {
        const char c = printable_char(key, state);
        if (c != '\0') chars += c;
    }
    return chars;
}

}  // namespace platform
