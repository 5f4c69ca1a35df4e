// The key names of input scripts and recordings for the web build, which has no
// SDL library: the names SDL gives the keys with a set-1 code, by scancode.
#include <SDL2/SDL_keyboard.h>
#include <strings.h>

namespace {

struct Name {
    int key;
    const char* name;
};

// Sorted by scancode, with no code twice and no two names equal even without case, so a code
// turned into its name and back is the same code. Codes without an entry, such as 72 and 100, have
// no name in either direction.
constexpr Name kNames[] = {
    {4, "A"}, {5, "B"}, {6, "C"}, {7, "D"}, {8, "E"}, {9, "F"}, {10, "G"}, {11, "H"}, {12, "I"},
    {13, "J"}, {14, "K"}, {15, "L"}, {16, "M"}, {17, "N"}, {18, "O"}, {19, "P"}, {20, "Q"},
    {21, "R"}, {22, "S"}, {23, "T"}, {24, "U"}, {25, "V"}, {26, "W"}, {27, "X"}, {28, "Y"},
    {29, "Z"}, {30, "1"}, {31, "2"}, {32, "3"}, {33, "4"}, {34, "5"}, {35, "6"}, {36, "7"},
    {37, "8"}, {38, "9"}, {39, "0"}, {40, "Return"}, {41, "Escape"}, {42, "Backspace"}, {43, "Tab"},
    {44, "Space"}, {45, "-"}, {46, "="}, {47, "["}, {48, "]"}, {49, "\\"}, {50, "#"}, {51, ";"},
    {52, "'"}, {53, "`"}, {54, ","}, {55, "."}, {56, "/"}, {57, "CapsLock"}, {58, "F1"}, {59, "F2"},
    {60, "F3"}, {61, "F4"}, {62, "F5"}, {63, "F6"}, {64, "F7"}, {65, "F8"}, {66, "F9"}, {67, "F10"},
    {68, "F11"}, {69, "F12"}, {70, "PrintScreen"}, {71, "ScrollLock"}, {73, "Insert"}, {74, "Home"},
    {75, "PageUp"}, {76, "Delete"}, {77, "End"}, {78, "PageDown"}, {79, "Right"}, {80, "Left"},
    {81, "Down"}, {82, "Up"}, {83, "Numlock"}, {84, "Keypad /"}, {85, "Keypad *"}, {86, "Keypad -"},
    {87, "Keypad +"}, {88, "Keypad Enter"}, {89, "Keypad 1"}, {90, "Keypad 2"}, {91, "Keypad 3"},
    {92, "Keypad 4"}, {93, "Keypad 5"}, {94, "Keypad 6"}, {95, "Keypad 7"}, {96, "Keypad 8"},
    {97, "Keypad 9"}, {98, "Keypad 0"}, {99, "Keypad ."}, {101, "Application"}, {224, "Left Ctrl"},
    {225, "Left Shift"}, {226, "Left Alt"}, {227, "Left GUI"}, {228, "Right Ctrl"},
    {229, "Right Shift"}, {230, "Right Alt"}, {231, "Right GUI"},
};

}  // namespace

// Scans the table from its start. The result points at a string literal, so it stays valid for the
// whole run and must not be freed.
extern "C" const char* SDL_GetScancodeName(SDL_Scancode key) {
    for (const Name& n : kNames) {
        if (n.key == key) return n.name;
    }
    // Not null, so a caller can use the result as a string without a check.
    return "";
}

// Case does not matter, as in SDL.
extern "C" SDL_Scancode SDL_GetScancodeFromName(const char* name) {
    if (name == nullptr) return SDL_SCANCODE_UNKNOWN;
    // Whole names are compared: "1" gives 30 and "keypad 1" gives 89. An empty name matches no
    // entry and ends as SDL_SCANCODE_UNKNOWN.
    for (const Name& n : kNames) {
        if (strcasecmp(n.name, name) == 0) return SDL_Scancode(n.key);
    }
    return SDL_SCANCODE_UNKNOWN;
}
