/*
 * Turns a key into the scan code bytes a PC keyboard sends and the characters it types, and finds
 * a key by its script name or browser code. One constant table serves it all: its rows stand in
 * the order of Key, so a key is the index of its row, while lookups by name or code search from
 * the top. The byte and character functions fetch the row and decide from its make code, grey flag
 * and characters. No state is kept here; the caller holds the KeyState, updates it through track
 * and passes it to key_chars.
 */
#include "platform/keymap.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// Goes before make and break codes alike: Home sends E0 47 when pressed and E0 C7 when released.
constexpr Byte kPrefix = 0xE0;
// The make codes in the table end at 0x5D, so bit 7 is free in each of them: A is 0x1E down and
// 0x9E up.
constexpr Byte kBreak = 0x80;

// The make code alone does not identify a key: Return and Keypad Enter share 0x1C and differ by
// grey, while Backslash and NonUsHash share 0x2B and send the same bytes.
struct KeyRow {
    Key key;
    std::string_view name;  // in scripts and recordings; empty: a key they cannot name
    std::string_view code;  // the browser's KeyboardEvent.code
    Byte set1;              // make code
    bool grey;              // sent after an E0h prefix
    // A 0 does not mean that the key types nothing: F1 and Up get a two-byte form from key_chars
    // before these fields are looked at.
    char plain, shifted;    // typed on the US layout; 0 for none
};

// clang-format off
constexpr KeyRow kKeys[] = {
    {Key::None,           "",             "",               0x00, false, 0,    0},
    {Key::Escape,         "Escape",       "Escape",         0x01, false, 0x1B, 0x1B},
    {Key::Digit1,         "1",            "Digit1",         0x02, false, '1',  '!'},
    {Key::Digit2,         "2",            "Digit2",         0x03, false, '2',  '@'},
    {Key::Digit3,         "3",            "Digit3",         0x04, false, '3',  '#'},
    {Key::Digit4,         "4",            "Digit4",         0x05, false, '4',  '$'},
    {Key::Digit5,         "5",            "Digit5",         0x06, false, '5',  '%'},
    {Key::Digit6,         "6",            "Digit6",         0x07, false, '6',  '^'},
    {Key::Digit7,         "7",            "Digit7",         0x08, false, '7',  '&'},
    {Key::Digit8,         "8",            "Digit8",         0x09, false, '8',  '*'},
    {Key::Digit9,         "9",            "Digit9",         0x0A, false, '9',  '('},
    {Key::Digit0,         "0",            "Digit0",         0x0B, false, '0',  ')'},
    {Key::Minus,          "-",            "Minus",          0x0C, false, '-',  '_'},
    {Key::Equals,         "=",            "Equal",          0x0D, false, '=',  '+'},
    {Key::Backspace,      "Backspace",    "Backspace",      0x0E, false, '\b', '\b'},
    {Key::Tab,            "Tab",          "Tab",            0x0F, false, '\t', '\t'},
    {Key::Q,              "Q",            "KeyQ",           0x10, false, 'q',  'Q'},
    {Key::W,              "W",            "KeyW",           0x11, false, 'w',  'W'},
    {Key::E,              "E",            "KeyE",           0x12, false, 'e',  'E'},
    {Key::R,              "R",            "KeyR",           0x13, false, 'r',  'R'},
    {Key::T,              "T",            "KeyT",           0x14, false, 't',  'T'},
    {Key::Y,              "Y",            "KeyY",           0x15, false, 'y',  'Y'},
    {Key::U,              "U",            "KeyU",           0x16, false, 'u',  'U'},
    {Key::I,              "I",            "KeyI",           0x17, false, 'i',  'I'},
    {Key::O,              "O",            "KeyO",           0x18, false, 'o',  'O'},
    {Key::P,              "P",            "KeyP",           0x19, false, 'p',  'P'},
    {Key::LeftBracket,    "[",            "BracketLeft",    0x1A, false, '[',  '{'},
    {Key::RightBracket,   "]",            "BracketRight",   0x1B, false, ']',  '}'},
    {Key::Return,         "Return",       "Enter",          0x1C, false, '\r', '\r'},
    {Key::LeftCtrl,       "Left Ctrl",    "ControlLeft",    0x1D, false, 0,    0},
    {Key::A,              "A",            "KeyA",           0x1E, false, 'a',  'A'},
    {Key::S,              "S",            "KeyS",           0x1F, false, 's',  'S'},
    {Key::D,              "D",            "KeyD",           0x20, false, 'd',  'D'},
    {Key::F,              "F",            "KeyF",           0x21, false, 'f',  'F'},
    {Key::G,              "G",            "KeyG",           0x22, false, 'g',  'G'},
    {Key::H,              "H",            "KeyH",           0x23, false, 'h',  'H'},
    {Key::J,              "J",            "KeyJ",           0x24, false, 'j',  'J'},
    {Key::K,              "K",            "KeyK",           0x25, false, 'k',  'K'},
    {Key::L,              "L",            "KeyL",           0x26, false, 'l',  'L'},
    {Key::Semicolon,      ";",            "Semicolon",      0x27, false, ';',  ':'},
    {Key::Apostrophe,     "'",            "Quote",          0x28, false, '\'', '"'},
    {Key::Grave,          "`",            "Backquote",      0x29, false, '`',  '~'},
    {Key::LeftShift,      "Left Shift",   "ShiftLeft",      0x2A, false, 0,    0},
    {Key::Backslash,      "\\",           "Backslash",      0x2B, false, '\\', '|'},
    {Key::NonUsHash,      "#",            "",               0x2B, false, 0,    0},
    {Key::Z,              "Z",            "KeyZ",           0x2C, false, 'z',  'Z'},
    {Key::X,              "X",            "KeyX",           0x2D, false, 'x',  'X'},
    {Key::C,              "C",            "KeyC",           0x2E, false, 'c',  'C'},
    {Key::V,              "V",            "KeyV",           0x2F, false, 'v',  'V'},
    {Key::B,              "B",            "KeyB",           0x30, false, 'b',  'B'},
    {Key::N,              "N",            "KeyN",           0x31, false, 'n',  'N'},
    {Key::M,              "M",            "KeyM",           0x32, false, 'm',  'M'},
    {Key::Comma,          ",",            "Comma",          0x33, false, ',',  '<'},
    {Key::Period,         ".",            "Period",         0x34, false, '.',  '>'},
    {Key::Slash,          "/",            "Slash",          0x35, false, '/',  '?'},
    {Key::RightShift,     "Right Shift",  "ShiftRight",     0x36, false, 0,    0},
    {Key::KeypadMultiply, "Keypad *",     "NumpadMultiply", 0x37, false, '*',  '*'},
    {Key::LeftAlt,        "Left Alt",     "AltLeft",        0x38, false, 0,    0},
    {Key::Space,          "Space",        "Space",          0x39, false, ' ',  ' '},
    {Key::CapsLock,       "CapsLock",     "CapsLock",       0x3A, false, 0,    0},
    {Key::F1,             "F1",           "F1",             0x3B, false, 0,    0},
    {Key::F2,             "F2",           "F2",             0x3C, false, 0,    0},
    {Key::F3,             "F3",           "F3",             0x3D, false, 0,    0},
    {Key::F4,             "F4",           "F4",             0x3E, false, 0,    0},
    {Key::F5,             "F5",           "F5",             0x3F, false, 0,    0},
    {Key::F6,             "F6",           "F6",             0x40, false, 0,    0},
    {Key::F7,             "F7",           "F7",             0x41, false, 0,    0},
    {Key::F8,             "F8",           "F8",             0x42, false, 0,    0},
    {Key::F9,             "F9",           "F9",             0x43, false, 0,    0},
    {Key::F10,            "F10",          "F10",            0x44, false, 0,    0},
    {Key::NumLock,        "Numlock",      "NumLock",        0x45, false, 0,    0},
    {Key::ScrollLock,     "ScrollLock",   "ScrollLock",     0x46, false, 0,    0},
    {Key::Keypad7,        "Keypad 7",     "Numpad7",        0x47, false, '7',  '7'},
    {Key::Keypad8,        "Keypad 8",     "Numpad8",        0x48, false, '8',  '8'},
    {Key::Keypad9,        "Keypad 9",     "Numpad9",        0x49, false, '9',  '9'},
    {Key::KeypadMinus,    "Keypad -",     "NumpadSubtract", 0x4A, false, '-',  '-'},
    {Key::Keypad4,        "Keypad 4",     "Numpad4",        0x4B, false, '4',  '4'},
    {Key::Keypad5,        "Keypad 5",     "Numpad5",        0x4C, false, '5',  '5'},
    {Key::Keypad6,        "Keypad 6",     "Numpad6",        0x4D, false, '6',  '6'},
    {Key::KeypadPlus,     "Keypad +",     "NumpadAdd",      0x4E, false, '+',  '+'},
    {Key::Keypad1,        "Keypad 1",     "Numpad1",        0x4F, false, '1',  '1'},
    {Key::Keypad2,        "Keypad 2",     "Numpad2",        0x50, false, '2',  '2'},
    {Key::Keypad3,        "Keypad 3",     "Numpad3",        0x51, false, '3',  '3'},
    {Key::Keypad0,        "Keypad 0",     "Numpad0",        0x52, false, '0',  '0'},
    {Key::KeypadPeriod,   "Keypad .",     "NumpadDecimal",  0x53, false, '.',  '.'},
    {Key::NonUsBackslash, "",             "IntlBackslash",  0x56, false, 0,    0},
    {Key::F11,            "F11",          "F11",            0x57, false, 0,    0},
    {Key::F12,            "F12",          "F12",            0x58, false, 0,    0},
    {Key::KeypadEnter,    "Keypad Enter", "NumpadEnter",    0x1C, true,  '\r', '\r'},
    {Key::RightCtrl,      "Right Ctrl",   "ControlRight",   0x1D, true,  0,    0},
    {Key::KeypadDivide,   "Keypad /",     "NumpadDivide",   0x35, true,  '/',  '/'},
    {Key::PrintScreen,    "PrintScreen",  "PrintScreen",    0x37, true,  0,    0},
    {Key::RightAlt,       "Right Alt",    "AltRight",       0x38, true,  0,    0},
    {Key::Home,           "Home",         "Home",           0x47, true,  0,    0},
    {Key::Up,             "Up",           "ArrowUp",        0x48, true,  0,    0},
    {Key::PageUp,         "PageUp",       "PageUp",         0x49, true,  0,    0},
    {Key::Left,           "Left",         "ArrowLeft",      0x4B, true,  0,    0},
    {Key::Right,          "Right",        "ArrowRight",     0x4D, true,  0,    0},
    {Key::End,            "End",          "End",            0x4F, true,  0,    0},
    {Key::Down,           "Down",         "ArrowDown",      0x50, true,  0,    0},
    {Key::PageDown,       "PageDown",     "PageDown",       0x51, true,  0,    0},
    {Key::Insert,         "Insert",       "Insert",         0x52, true,  0,    0},
    {Key::Delete,         "Delete",       "Delete",         0x53, true,  0,    0},
    {Key::LeftGui,        "Left GUI",     "MetaLeft",       0x5B, true,  0,    0},
    {Key::RightGui,       "Right GUI",    "MetaRight",      0x5C, true,  0,    0},
    {Key::Application,    "Application",  "ContextMenu",    0x5D, true,  0,    0},
};

// Keys of other keyboards that scripts may name: they send nothing here.
constexpr std::string_view kForeignKeyNames[] = {
    "Pause", "Power", "Keypad =", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21",
    "F22", "F23", "F24", "Execute", "Help", "Menu", "Select", "Stop", "Again", "Undo", "Cut", "Copy",
    "Paste", "Find", "Mute", "VolumeUp", "VolumeDown", "Keypad ,", "Keypad = (AS400)", "AltErase",
    "SysReq", "Cancel", "Clear", "Prior", "Separator", "Out", "Oper", "Clear / Again", "CrSel",
    "ExSel", "Keypad 00", "Keypad 000", "ThousandsSeparator", "DecimalSeparator", "CurrencyUnit",
    "CurrencySubUnit", "Keypad (", "Keypad )", "Keypad {", "Keypad }", "Keypad Tab",
    "Keypad Backspace", "Keypad A", "Keypad B", "Keypad C", "Keypad D", "Keypad E", "Keypad F",
    "Keypad XOR", "Keypad ^", "Keypad %", "Keypad <", "Keypad >", "Keypad &", "Keypad &&",
    "Keypad |", "Keypad ||", "Keypad :", "Keypad #", "Keypad Space", "Keypad @", "Keypad !",
    "Keypad MemStore", "Keypad MemRecall", "Keypad MemClear", "Keypad MemAdd", "Keypad MemSubtract",
    "Keypad MemMultiply", "Keypad MemDivide", "Keypad +/-", "Keypad Clear", "Keypad ClearEntry",
    "Keypad Binary", "Keypad Octal", "Keypad Decimal", "Keypad Hexadecimal", "ModeSwitch",
    "AudioNext", "AudioPrev", "AudioStop", "AudioPlay", "AudioMute", "MediaSelect", "WWW", "Mail",
    "Calculator", "Computer", "AC Search", "AC Home", "AC Back", "AC Forward", "AC Stop",
    "AC Refresh", "AC Bookmarks", "BrightnessDown", "BrightnessUp", "DisplaySwitch",
    "KBDIllumToggle", "KBDIllumDown", "KBDIllumUp", "Eject", "Sleep", "App1", "App2", "AudioRewind",
    "AudioFastForward", "SoftLeft", "SoftRight", "Call", "EndCall",
};
// clang-format on

constexpr bool rows_in_key_order() {
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (kKeys[i].key != Key(i)) return false;
    }
    // A table that stops early passes the loop, so the count is compared too; otherwise row()
    // could read past its end for the last keys.
    return std::size(kKeys) == kKeyCount;
}
// row() indexes by key value without searching, so a new Key needs its row at the same position or
// the build stops here.
static_assert(rows_in_key_order(), "one row per key, in the order of Key");

// A cast can produce a Key past the last one; it gets the row of None, with no name, no bytes and
// no characters.
const KeyRow& row(Key key) { return Byte(key) < kKeyCount ? kKeys[Byte(key)] : kKeys[0]; }

// Serves both press and release; flag is 0 or kBreak. Right Ctrl gives E0 1D with 0 and E0 9D with
// kBreak.
std::string bytes(Key key, Byte flag) {
    const KeyRow& k = row(key);
    std::string out;
    // Without this, None would send a 0 byte on a press and 0x80 on a release.
    if (k.set1 == 0) return out;
    if (k.grey) out += static_cast<char>(kPrefix);
    out += static_cast<char>(k.set1 | flag);
    return out;
}

// The braces build a string of exactly two chars; one made from a plain C literal would end at the
// leading 0. Left gives 0 and 0x4B, which is 75.
std::string extended(Byte code) { return std::string{'\0', static_cast<char>(code)}; }

bool in_codes(const KeyRow& k, Byte first, Byte last) { return k.set1 >= first && k.set1 <= last; }

bool function_key(const KeyRow& k) { return !k.grey && in_codes(k, 0x3B, 0x44); }    // F1 .. F10
// The range also spans 0x4A and 0x4E, but the table has no grey key with those codes, so nothing
// needs excluding as on the keypad.
bool grey_cursor_key(const KeyRow& k) { return k.grey && in_codes(k, 0x47, 0x53); }  // Home .. Delete
// The keypad's digits and point: cursor keys without Num Lock.
bool keypad_number(const KeyRow& k) {
    // Minus (0x4A) and plus (0x4E) lie inside the range but type their sign with or without Num
    // Lock, so they must stay out.
    return !k.grey && in_codes(k, 0x47, 0x53) && k.key != Key::KeypadMinus && k.key != Key::KeypadPlus;
}
// Compares the full char32_t: U+0161 cut to a byte would be 0x61 and pass for an 'a'.
bool letter(char32_t c) { return c >= 'a' && c <= 'z'; }

// Ctrl with the layout's letter on the key, or the US layout's where the
// layout has none a..z there; 0 for a key without a letter.
char control_char(const KeyRow& k, char32_t layout_symbol) {
    // Folds A..Z only; any other symbol passes through unchanged and fails the letter test below.
    if (layout_symbol >= 'A' && layout_symbol <= 'Z') layout_symbol += 'a' - 'A';
    // On the key Y, a layout symbol 'z' gives 26; with 0 or a symbol that is no letter, the row's
    // 'y' counts and gives 25.
    const char32_t c = letter(layout_symbol) ? layout_symbol : char32_t(k.plain);
    return letter(c) ? static_cast<char>(1 + (c - 'a')) : 0;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    // With both ends given, equal compares the lengths too, so a mere beginning of a name does not
    // match. The bytes go to tolower as unsigned char, because negative values other than EOF are
    // undefined there.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The table is searched before the foreign names. "left ctrl" gives LeftCtrl, "F13" gives None and
// "F25" gives nullopt, so callers can tell a key that sends nothing from a misspelt one.
std::optional<Key> key_named(std::string_view name) {
    // The row of None has an empty name, so an empty request would otherwise match it and look
    // like a known key.
    if (name.empty()) return std::nullopt;
    for (const KeyRow& k : kKeys) {
        if (same_name(k.name, name)) return k.key;
    }
    for (const std::string_view foreign : kForeignKeyNames) {
        if (same_name(foreign, name)) return Key::None;
    }
    return std::nullopt;
}

std::string_view key_name(Key key) { return row(key).name; }

Key key_for_code(std::string_view code) {
    // An empty string is how the table marks a key without a code, so it never goes into the
    // search.
    if (code.empty()) return Key::None;
    for (const KeyRow& k : kKeys) {
        // Unlike script names, these must match in case too: "KeyA" is found, "keya" is not.
        if (k.code == code) return k.key;
    }
    return Key::None;
}

// num_lock keeps the value its owner gave it, even when the NumLock key itself is passed in.
void KeyState::track(Key key, bool down) {
    if (key == Key::LeftShift || key == Key::RightShift) shift = down;
    if (key == Key::LeftCtrl || key == Key::RightCtrl) ctrl = down;
}

std::string make_bytes(Key key) { return bytes(key, 0); }

std::string break_bytes(Key key) { return bytes(key, kBreak); }

// The order of the tests decides: Ctrl with a letter, keys with a two-byte form, the keypad
// without Num Lock, then the row's characters. printable matters only in the last step, so control
// characters and extended codes come out without it.
std::string key_chars(Key key, KeyState state, bool printable, char32_t layout_symbol) {
    const KeyRow& k = row(key);
    // Ctrl with a key that has no letter falls through as if Ctrl were up: Ctrl and Return still
    // give 13.
    if (const char c = state.ctrl ? control_char(k, layout_symbol) : 0) return std::string(1, c);
    if (key == Key::F11) return extended(133);
    if (key == Key::F12) return extended(134);
    // Here the code after the 0 is the make code itself, F1 giving 0 and 59; Shift makes no
    // difference.
    if (function_key(k) || grey_cursor_key(k)) return extended(k.set1);
    // With Num Lock off, Keypad 7 gives 0 and 0x47, the same as Home, and the 5 in the middle
    // types nothing; with it on, both fall through to their digits.
    if (keypad_number(k) && !state.num_lock) return key == Key::Keypad5 ? "" : extended(k.set1);
    const char c = state.shift ? k.shifted : k.plain;
    // True for Escape, Backspace, Tab and both Enter keys, whose characters lie below the space.
    const bool control = c > 0 && c < ' ';
    // A string of one 0 char would not be empty, so keys without a character, such as Shift, leave
    // here.
    if (c == 0 || (!printable && !control)) return "";
    return std::string(1, c);
}

}  // namespace platform
