// Game controllers as the keyboard: the mapping file, the stick's dead zone,
// and SDL's virtual controllers driving the SDL backend like the keys do.
#include "platform/pad.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_drive.h"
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
    const std::vector<std::string> sdl = platform::drive::sdl_button_names();
    for (size_t b = 0; b < sdl.size(); ++b) {
        EXPECT_EQ(platform::pad_button_named(sdl[b]), PadButton(b)) << sdl[b];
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

using platform::drive::PadStick;

// A virtual controller, taken by the window before the test goes on.
std::unique_ptr<platform::drive::VirtualPad> plug() {
    auto pad = std::make_unique<platform::drive::VirtualPad>();
    EXPECT_TRUE(pad->plugged());
    platform::delay(1);
    return pad;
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
            if (down) {
                ASSERT_TRUE(platform::drive::text("*.lvl"));
            }
            return set(Control::Enter, down);
        }
        static const Key keys[] = {Key::Down, Key::Up,       Key::Return,  Key::None,  Key::Right,
                                   Key::Left, Key::LeftCtrl, Key::LeftAlt, Key::Escape};
        ASSERT_TRUE(platform::drive::key(keys[int(control)], down));
    }
};

// The D-pad and the stick for the directions, A for Enter and the jump,
// Y for "*.lvl", X for the throw, Start to leave.
class PadDriver final : public Driver {
public:
    PadDriver() : pad_(plug()) {}
    void set(Control control, bool down) override {
        switch (control) {
            case Control::Right: return stick(PadStick::LeftX, down ? 20000 : 3000);
            case Control::Down: return stick(PadStick::LeftY, down ? 32767 : 0);
            default: break;
        }
        // Down and Right are the stick's.
        static const PadButton buttons[] = {PadButton::DpDown, PadButton::DpUp,    PadButton::A,
                                            PadButton::Y,      PadButton::DpRight, PadButton::DpLeft,
                                            PadButton::A,      PadButton::X,       PadButton::Start};
        ASSERT_TRUE(pad_->button(buttons[int(control)], down));
    }

private:
    void stick(PadStick stick, int16_t value) { ASSERT_TRUE(pad_->stick(stick, value)); }
    std::unique_ptr<platform::drive::VirtualPad> pad_;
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
    const auto pad = plug();
    const platform::detail::KeyRepeat pace;  // no X server: X's default
    const uint64_t pressed = platform::ticks_ms();
    ASSERT_TRUE(pad->button(PadButton::DpDown, true));
    std::vector<uint64_t> at;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(platform::read_key(), 0);
        EXPECT_EQ(platform::read_key(), platform::kCharDown);
        at.push_back(platform::ticks_ms() - pressed);
    }
    ASSERT_TRUE(pad->button(PadButton::DpDown, false));
    platform::delay(Word(pace.delay));
    EXPECT_FALSE(platform::key_pressed());
    EXPECT_LT(at[0], pace.delay);
    EXPECT_GE(at[1], pace.delay);
    EXPECT_GE(at[2], pace.delay + pace.interval);
    EXPECT_LT(at[2] - at[1], pace.delay);
    EXPECT_EQ(test::hex(key_bytes), "E0 50 E0 50 E0 50 E0 D0");
}

// Several controllers act as one keyboard: a key is up when none holds it,
// and one unplugged lets go of what it held.
TEST_F(VirtualPad, ControllersActAsOneAndLetGoWhenUnplugged) {
    auto first = plug();
    auto second = plug();
    ASSERT_TRUE(first->button(PadButton::DpRight, true));
    platform::delay(1);
    ASSERT_TRUE(second->stick(PadStick::LeftX, 32767));
    platform::delay(1);
    ASSERT_TRUE(first->button(PadButton::DpRight, false));
    platform::delay(1);
    EXPECT_EQ(test::hex(key_bytes), "E0 4D");
    ASSERT_TRUE(first->button(PadButton::B, true));
    platform::delay(1);
    second.reset();
    platform::delay(1);
    EXPECT_EQ(test::hex(key_bytes), "E0 4D 38 E0 CD");
    first.reset();
    platform::delay(1);
    EXPECT_EQ(test::hex(key_bytes), "E0 4D 38 E0 CD B8");
}

TEST_F(VirtualPad, MappingFileChangesTheButtons) {
    std::ofstream("pad.txt") << "A = Space\nB = Wrong\n";
    testing::internal::CaptureStderr();
    const auto pad = plug();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("pad.txt, Zeile 2 (B = Wrong): unbekannte Taste \"Wrong\"; die Zeile bleibt unbeachtet."),
              std::string::npos)
        << said;
    ASSERT_TRUE(pad->button(PadButton::A, true));
    EXPECT_EQ(platform::read_key(), ' ');
    ASSERT_TRUE(pad->button(PadButton::A, false));
    ASSERT_TRUE(pad->button(PadButton::B, true));
    EXPECT_EQ(platform::read_key(), platform::kCharEscape);
    EXPECT_EQ(test::hex(key_bytes), "39 B9 01");
}

}  // namespace
