// The browser's key names (KeyboardEvent.code) to the keys of the shared key table.
#include <gtest/gtest.h>

#include "platform/keymap.h"

namespace {

TEST(WebKeys, BrowserNamesReachTheKeyTable) {
    const struct { const char* code; SDL_Scancode key; } kCases[] = {
        {"KeyA", SDL_SCANCODE_A},           {"KeyZ", SDL_SCANCODE_Z},
        {"Digit1", SDL_SCANCODE_1},         {"Digit9", SDL_SCANCODE_9},
        {"Digit0", SDL_SCANCODE_0},         {"Numpad1", SDL_SCANCODE_KP_1},
        {"Numpad9", SDL_SCANCODE_KP_9},     {"Numpad0", SDL_SCANCODE_KP_0},
        {"F1", SDL_SCANCODE_F1},            {"F9", SDL_SCANCODE_F9},
        {"F10", SDL_SCANCODE_F10},          {"F12", SDL_SCANCODE_F12},
        {"ArrowLeft", SDL_SCANCODE_LEFT},   {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
        {"ControlLeft", SDL_SCANCODE_LCTRL}, {"ControlRight", SDL_SCANCODE_RCTRL},
        {"AltRight", SDL_SCANCODE_RALT},    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
        {"Enter", SDL_SCANCODE_RETURN},     {"ContextMenu", SDL_SCANCODE_APPLICATION},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::scancode_for_code(c.code), c.key);
        EXPECT_FALSE(platform::make_bytes(c.key).empty());
    }
}

TEST(WebKeys, UnknownNamesHaveNoKey) {
    for (const char* code : {"", "Key", "KeyAA", "Keya", "Key[", "Digit", "F0", "F13", "F1x", "Numpad",
                             "NumpadA", "Fn", "arrowleft", "Lang1"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(platform::scancode_for_code(code), SDL_SCANCODE_UNKNOWN);
    }
}

}  // namespace
