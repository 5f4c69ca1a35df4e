// Game controllers as the keyboard: the mapping file, the stick's dead zone,
// and SDL's virtual controllers driving the SDL backend like the keys do.
#include "platform/pad.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_pad.h"
#include "tests/test_support.h"

namespace {

using platform::Key;
using platform::PadAction;
using platform::PadButton;

PadAction Same(Key key) { return {{"", key}, {"", key}}; }

TEST(PadMap, LinesChangeTheDefaultsAndBadLinesAreNamed) {
    const platform::PadMap defaults = platform::default_pad_map();
    struct Case {
        const char* line;
        PadButton button;
        PadAction action;   // what the button does after the line
        const char* error;  // "" for a good line
    };
    const Case cases[] = {
        {"A = Space", PadButton::A, Same(Key::Space), ""},
        {"  lEFTsHOULDER=left shift  ", PadButton::LeftShoulder, Same(Key::LeftShift), ""},
        {"B = Left Alt | Escape", PadButton::B, defaults[Byte(PadButton::B)], ""},
        {"Y = | \"*.lvl\" Return", PadButton::Y, defaults[Byte(PadButton::Y)], ""},
        {"Start =", PadButton::Start, {}, ""},
        {"Paddle1 = \"a|b\" | Tab", PadButton::Paddle1, {{"a|b", Key::None}, {"", Key::Tab}}, ""},
        {"DpUp = #", PadButton::DpUp, Same(Key::NonUsHash), ""},
        {"# A = Space", PadButton::A, defaults[Byte(PadButton::A)], ""},
        {"A Return", PadButton::A, defaults[Byte(PadButton::A)], "Zeile 1 (A Return): KNOPF = TASTE erwartet"},
        {"Q = Return", PadButton::A, defaults[Byte(PadButton::A)], "unbekannter Knopf \"Q\""},
        {"A = Nokey", PadButton::A, defaults[Byte(PadButton::A)], "unbekannte Taste \"Nokey\""},
        {"A = Pause", PadButton::A, defaults[Byte(PadButton::A)], "die Taste \"Pause\" hat die PC-Tastatur nicht"},
        {"A = \"open", PadButton::A, defaults[Byte(PadButton::A)], "Text ohne schließendes \""},
        {"A = \"\xC3\xA4\"", PadButton::A, defaults[Byte(PadButton::A)], "nur druckbare ASCII-Zeichen"},
        {"A = Return | Escape | Tab", PadButton::A, defaults[Byte(PadButton::A)], "unbekannte Taste \"Escape | Tab\""},
        {"A = Space | Nokey", PadButton::A, defaults[Byte(PadButton::A)], "unbekannte Taste \"Nokey\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> errors;
        const platform::PadMap map = platform::read_pad_map(c.line, errors);
        EXPECT_EQ(map[Byte(c.button)], c.action);
        if (*c.error == '\0') {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
        }
    }
}

TEST(PadMap, ABadLineKeepsTheOthersAndSaysWhichItIs) {
    std::vector<std::string> errors;
    const platform::PadMap map = platform::read_pad_map("# mine\nX = Space\r\n\nX = Bogus\nB = Tab\n", errors);
    EXPECT_EQ(map[Byte(PadButton::X)], Same(Key::Space));
    EXPECT_EQ(map[Byte(PadButton::B)], Same(Key::Tab));
    EXPECT_EQ(map[Byte(PadButton::A)], platform::default_pad_map()[Byte(PadButton::A)]);
    EXPECT_EQ(errors, std::vector<std::string>{"Zeile 4 (X = Bogus): unbekannte Taste \"Bogus\""});
}

// The controller mappings name the buttons as the file does, in SDL's order.
TEST(PadMap, ButtonNamesAreSdlNames) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        const char* sdl = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b));
        EXPECT_EQ(platform::pad_button_named(sdl), PadButton(b)) << sdl;
        EXPECT_EQ(platform::pad_button_named(platform::pad_button_name(PadButton(b))), PadButton(b));
    }
    EXPECT_EQ(platform::pad_button_named("Z"), std::nullopt);
}

TEST(Stick, DeadZoneWithHysteresis) {
    constexpr int32_t kPress = platform::kStickPress, kRelease = platform::kStickRelease;
    struct Case {
        int before;
        int32_t value;
        int after;
    };
    const Case cases[] = {
        {0, 0, 0},         {0, kPress - 1, 0},                        // inside the dead zone
        {0, kPress, 1},                                               // leaving it
        {0, -kPress, -1},  {0, -32768, -1},      {1, kPress - 1, 1},  // held until below the release point
        {1, kRelease, 1},  {1, kRelease - 1, 0}, {-1, -kRelease, -1}, {-1, -kRelease + 1, 0},
        {-1, kRelease, 0},  // the other side within the dead zone
        {-1, kPress, 1},    // flicked across
        {0, kRelease, 0},   // the band does not press
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::stick_direction(c.before, c.value), c.after) << c.before << " " << c.value;
    }
}

// ---------------------------------------------------------------- the SDL backend with virtual controllers

std::string key_bytes;
void record_key_byte(Byte b) { key_bytes += static_cast<char>(b); }

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (const char b : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", unsigned(Byte(b)));
        out += buf;
    }
    return out;
}

// A virtual controller with every button and axis, opened as a game
// controller through a mapping for its GUID.
SDL_Joystick* plug() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Testpad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    std::string mapping = std::string(guid) + ",Testpad,";
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        mapping += std::string(SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b))) + ":b" +
                   std::to_string(b) + ",";
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        mapping +=
            std::string(SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(a))) + ":a" + std::to_string(a) + ",";
    EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    EXPECT_NE(pad, nullptr) << SDL_GetError();
    platform::delay(1);  // the window takes the new controller
    return pad;
}

void unplug(SDL_Joystick* pad) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    SDL_JoystickClose(pad);
}

// A control changes: its event is queued at once, as a key's would be.
void button(SDL_Joystick* pad, SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0), 0) << SDL_GetError();
    SDL_JoystickUpdate();
}

void stick(SDL_Joystick* pad, SDL_GameControllerAxis axis, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, axis, value), 0) << SDL_GetError();
    SDL_JoystickUpdate();
}

// The SDL backend on SDL's dummy video driver, in text mode (no window, so
// the controllers' events count without a focused one). A run waiting for a
// key that never comes quits after a while.
class VirtualPad : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::Options options;
        options.headless = false;
        platform::init(options);
        key_bytes.clear();
        platform::set_key_vector(record_key_byte);
        platform::set_timed_procedure(platform::request_quit, platform::ticks_ms() + 10000);
    }
    void TearDown() override { platform::shutdown(); }

    test::TempDir dir_;
};

// What drives a run: a control goes down or up, as a key or as the pad.
enum class Control { Down, Up, Enter, Star, Right, Left, Jump, Throw, Leave };

class Driver {
public:
    virtual ~Driver() = default;
    virtual void set(Control control, bool down) = 0;
};

class KeyboardDriver final : public Driver {
public:
    void set(Control control, bool down) override {
        if (control == Control::Star) {
            if (down) push_text("*.lvl");
            return push_key(SDL_SCANCODE_RETURN, down);
        }
        static const SDL_Scancode keys[] = {SDL_SCANCODE_DOWN,    SDL_SCANCODE_UP,    SDL_SCANCODE_RETURN,
                                            SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT,
                                            SDL_SCANCODE_LCTRL,   SDL_SCANCODE_LALT,  SDL_SCANCODE_ESCAPE};
        push_key(keys[int(control)], down);
    }

private:
    static void push_key(SDL_Scancode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static void push_text(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
};

// The D-pad and the stick for the directions, A for Enter and the jump,
// Y for "*.lvl", X for the throw, Start to leave.
class PadDriver final : public Driver {
public:
    PadDriver() : pad_(plug()) {}
    ~PadDriver() override { unplug(pad_); }
    void set(Control control, bool down) override {
        switch (control) {
            case Control::Right: return stick(pad_, SDL_CONTROLLER_AXIS_LEFTX, down ? 20000 : 3000);
            case Control::Down: return stick(pad_, SDL_CONTROLLER_AXIS_LEFTY, down ? 32767 : 0);
            default: break;
        }
        static const SDL_GameControllerButton buttons[] = {
            SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_A,
            SDL_CONTROLLER_BUTTON_Y,       SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
            SDL_CONTROLLER_BUTTON_A,       SDL_CONTROLLER_BUTTON_X,       SDL_CONTROLLER_BUTTON_START};
        button(pad_, buttons[int(control)], down);
    }

private:
    SDL_Joystick* pad_;
};

// The keys held, as a game's keyboard handler sees them.
bool held[256];
bool grey = false;
void track_keys(Byte b) {
    key_bytes += static_cast<char>(b);
    if (b == 0xE0) {
        grey = true;
        return;
    }
    held[(b & 0x7F) | (grey ? 0x80 : 0)] = b < 0x80;
    grey = false;
}

// A menu (characters awaited), a name box, then a game of key polling
// frames; each step's controls go down before it and up after it. The
// screen shows what the program took; the recording what the run got.
void short_run(Driver& drive, const std::string& shot) {
    std::fill(std::begin(held), std::end(held), false);
    platform::set_key_vector(track_keys);
    ASSERT_TRUE(platform::detail::start_recording("run.rec", "pad_test"));
    Byte* screen = platform::screen();
    int at = 0;
    for (const Control step : {Control::Down, Control::Down, Control::Up, Control::Enter}) {
        drive.set(step, true);
        screen[at++] = platform::read_key();
        if (screen[at - 1] == platform::kCharExtended) screen[at++] = platform::read_key();
        drive.set(step, false);
    }
    drive.set(Control::Star, true);
    for (Byte c = 0; c != platform::kCharEnter;) screen[at++] = c = platform::read_key();
    drive.set(Control::Star, false);
    struct Move {
        int frame;
        Control control;
        bool down;
    };
    const Move moves[] = {{1, Control::Right, true},  {4, Control::Right, false},  {5, Control::Jump, true},
                          {6, Control::Jump, false},  {7, Control::Left, true},    {9, Control::Left, false},
                          {10, Control::Throw, true}, {11, Control::Throw, false}, {12, Control::Leave, true},
                          {13, Control::Leave, false}};
    platform::timer_set(5);
    for (int frame = 0; frame < 15; ++frame) {
        for (const Move& m : moves) {
            if (m.frame == frame) drive.set(m.control, m.down);
        }
        platform::timer_reset();
        while (platform::key_pressed()) screen[at++] = platform::read_key();
        for (int k = 0; k < 256; ++k) screen[320 * (10 + frame) + k] = held[k] ? 15 : 0;
        platform::timer_done();
    }
    platform::detail::end_recording("Ende", false);
    ASSERT_TRUE(platform::save_png(shot));
}

// The recording's key, character and text lines.
std::string key_lines(const std::string& path) {
    std::ifstream in(path);
    std::string line, lines;
    while (std::getline(in, line)) {
        for (const char* verb : {"down ", "up ", "char ", "type "}) {
            if (line.rfind(verb, 0) == 0) lines += line + "\n";
        }
    }
    return lines;
}

TEST_F(VirtualPad, DrivesARunAsTheKeysDo) {
    KeyboardDriver keyboard;
    short_run(keyboard, "keys.png");
    const std::string keys = key_lines("run.rec");
    {
        PadDriver pad;
        short_run(pad, "pad.png");
    }
    EXPECT_EQ(key_lines("run.rec"), keys);
    EXPECT_EQ(test::read_file("pad.png"), test::read_file("keys.png"));
    // Enter where a character is awaited, the jump key in the game.
    EXPECT_NE(keys.find("down Down\nchar 0\nchar 80\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("type *.lvl\ndown Return\nchar 13\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("down Left Ctrl\nup Left Ctrl\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("down Escape\nchar 27\nup Escape\n"), std::string::npos) << keys;
}

TEST_F(VirtualPad, HeldDirectionRepeatsAtTheKeyboardsPace) {
    SDL_Joystick* pad = plug();
    const platform::detail::KeyRepeat pace;  // no X server: X's default
    const uint64_t pressed = SDL_GetTicks64();
    button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    std::vector<uint64_t> at;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(platform::read_key(), 0);
        EXPECT_EQ(platform::read_key(), platform::kCharDown);
        at.push_back(SDL_GetTicks64() - pressed);
    }
    button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    platform::delay(Word(pace.delay));
    EXPECT_FALSE(platform::key_pressed());
    EXPECT_LT(at[0], pace.delay);
    EXPECT_GE(at[1], pace.delay);
    EXPECT_GE(at[2], pace.delay + pace.interval);
    EXPECT_LT(at[2] - at[1], pace.delay);
    EXPECT_EQ(hex(key_bytes), "E0 50 E0 50 E0 50 E0 D0");
    unplug(pad);
}

// Several controllers act as one keyboard: a key is up when none holds it,
// and one unplugged lets go of what it held.
TEST_F(VirtualPad, ControllersActAsOneAndLetGoWhenUnplugged) {
    SDL_Joystick* first = plug();
    SDL_Joystick* second = plug();
    button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    platform::delay(1);
    stick(second, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    platform::delay(1);
    button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    platform::delay(1);
    EXPECT_EQ(hex(key_bytes), "E0 4D");
    button(first, SDL_CONTROLLER_BUTTON_B, true);
    platform::delay(1);
    unplug(second);
    platform::delay(1);
    EXPECT_EQ(hex(key_bytes), "E0 4D 38 E0 CD");
    unplug(first);
    platform::delay(1);
    EXPECT_EQ(hex(key_bytes), "E0 4D 38 E0 CD B8");
}

TEST_F(VirtualPad, MappingFileChangesTheButtons) {
    std::ofstream("pad.txt") << "A = Space\nB = Wrong\n";
    testing::internal::CaptureStderr();
    SDL_Joystick* pad = plug();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("pad.txt, Zeile 2 (B = Wrong): unbekannte Taste \"Wrong\"; die Zeile bleibt unbeachtet."),
              std::string::npos)
        << said;
    button(pad, SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(platform::read_key(), ' ');
    button(pad, SDL_CONTROLLER_BUTTON_A, false);
    button(pad, SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(platform::read_key(), platform::kCharEscape);
    EXPECT_EQ(hex(key_bytes), "39 B9 01");
    unplug(pad);
}

}  // namespace
