// Internal: the two backends behind the machine, and the input they feed back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {
struct ScriptSettings;
}

namespace platform::detail {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool headless() const = 0;
    // The display changed modes: a window exists only in 320 x 200 x 256.
    virtual void mode_changed(Byte mode) = 0;
    // Shows the visible screen; unless forced, at most about 70 times a second.
    virtual void present(bool force) = 0;
    // Blocks until the window's input may be there or deadline (in ticks) has
    // come, delivering the input. False when none can ever come.
    virtual bool wait_for_input(uint64_t deadline) = 0;
    // Sleeps until deadline (in ticks); then, when take_input is set, delivers
    // the window's input that came meanwhile.
    virtual void wait_until(uint64_t deadline, bool take_input) = 0;
    // Milliseconds on the backend's own clock (0 without a window).
    virtual uint64_t ticks() = 0;
    virtual void tone(Word hz) = 0;  // 0 = silence
    // True while the program polls the mouse, false while it waits for characters.
    virtual void capture_mouse(bool on) = 0;
    // Where the program drew its own pointer (only the page shows it again).
    virtual void pointer_drawn(int /*x*/, int /*y*/) {}
};

std::unique_ptr<Backend> make_headless();
// Null when SDL video cannot start.
std::unique_ptr<Backend> make_sdl(const Options& options);
// The browser page's canvas; null outside a page (in Node).
std::unique_ptr<Backend> make_web(const Options& options);

// Input the backends deliver to the machine.
void deliver_key_bytes(const std::string& bytes);
void deliver_chars(const std::string& cp437);
void deliver_mouse_motion(int dx, int dy);
void deliver_mouse_buttons(int bits);
// The program waits for a character (it reads one and none is there).
bool awaiting_character();
// The program follows work it could lose (an unsaved check is set: the editor runs).
bool work_followed();
// A clock reading from a script: what the next call of now() gives.
void deliver_clock(const DateTime& t);

// A recording is played in the window: its input is ignored but for
// Shift+Escape, which ends the replay (end_replay) and hands over.
bool replaying();
void end_replay();

// Recording (--record): the file with its head (the program's own arguments
// among it); at the end, how the run ended.
bool start_recording(const std::string& path, const std::string& program, const std::vector<std::string>& args = {});
void end_recording(const std::string& how, bool quit);
// The window wrote a screenshot under name.
void record_shot(const std::string& name);
// F12 in a window: the screen under the first free name shot*.png, named on stdout.
void take_screenshot();
// A script's shot: the screen under name (a plain NAME.png) in the current
// directory, named on stdout; a file there that this run did not write is
// kept, and the shot gets the next free numbered name instead.
void take_shot(const std::string& name);
bool recording_failed();
// A rescue procedure could not keep its data.
bool rescue_failed();
// The settings lines of the script or recording given.
const ScriptSettings& script_settings();

// The end signals (SIGHUP, SIGINT, SIGTERM), caught from catch_end_signals()
// (after the backend started) until release_end_signals(): a caught one asks
// the program to quit and wakes the window's wait for events.
void catch_end_signals();
void release_end_signals();
// The end signal caught, 0 for none.
int caught_end_signal();

// The window went away under the program (destroyed, or an X protocol error):
// the run quits, and ends with 1 saying why (the first reason given).
void lose_window(const std::string& why);
const std::string& window_lost();
// The display went away and the program cannot unwind: the rescue procedure
// runs, the recording ends, one line says why, and the process ends with 1.
[[noreturn]] void end_without_display();

// The 768 palette bytes (6-bit values) of the display.
const Byte* palette();
// The text console shows what is written to it (not for the project's own tools).
bool console_shown();

}  // namespace platform::detail
