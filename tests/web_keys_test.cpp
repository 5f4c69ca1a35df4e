// The browser's key names (KeyboardEvent.code) to the keys of the shared key table.
#include <gtest/gtest.h>

#include "platform/keymap.h"

namespace {

using platform::Key;

// Both directions count: the name must map to exactly this key, and the key must then yield a
// non-empty make sequence, so a name that leads to a key with nothing to send fails here as well.
TEST(WebKeys, BrowserNamesReachTheKeyTable) {
    const struct {
        const char* code;
        Key key;
    } kCases[] = {
        {"KeyA", Key::A},
        {"KeyZ", Key::Z},
        {"Digit1", Key::Digit1},
        {"Digit9", Key::Digit9},
        {"Digit0", Key::Digit0},
        {"Numpad1", Key::Keypad1},
        {"Numpad9", Key::Keypad9},
        {"Numpad0", Key::Keypad0},
        {"F1", Key::F1},
        {"F9", Key::F9},
        {"F10", Key::F10},
        {"F12", Key::F12},
        {"ArrowLeft", Key::Left},
        {"NumpadEnter", Key::KeypadEnter},
        {"ControlLeft", Key::LeftCtrl},
        {"ControlRight", Key::RightCtrl},
        {"AltRight", Key::RightAlt},
        {"IntlBackslash", Key::NonUsBackslash},
        {"Enter", Key::Return},
        {"ContextMenu", Key::Application},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::key_for_code(c.code), c.key);
        EXPECT_FALSE(platform::make_bytes(c.key).empty());
    }
}

// Near misses that a loose parser would accept: bare prefixes, one letter too many, '[' which
// follows 'Z' in ASCII, and function keys just outside 1 to 12. "F1x" has a valid number with text
// behind it.
TEST(WebKeys, UnknownNamesHaveNoKey) {
    for (const char* code : {"", "Key", "KeyAA", "Keya", "Key[", "Digit", "F0", "F13", "F1x", "Numpad", "NumpadA", "Fn",
                             "arrowleft", "Lang1"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(platform::key_for_code(code), Key::None);
    }
}

}  // namespace
