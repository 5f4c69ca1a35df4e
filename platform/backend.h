// Internal: the two backends behind the machine, and the input they feed back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform::detail {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool headless() const = 0;
    // The display changed modes: a window exists only in 320 x 200 x 256.
    virtual void mode_changed(Byte mode) = 0;
    // Shows the visible screen; unless forced, at most about 70 times a second.
    virtual void present(bool force) = 0;
    // Delivers the input that is due now.
    virtual void pump() = 0;
    // Blocks until more input may be there. False when none can ever come.
    virtual bool wait_for_input() = 0;
    // A poll found no input: a script lets a moment pass.
    virtual void poll_idle() = 0;
    // Lets time pass up to deadline (in ticks), delivering input on the way.
    virtual void wait_until(uint64_t deadline) = 0;
    virtual uint64_t ticks() = 0;
    virtual void tone(Word hz) = 0;  // 0 = silence
    // True while the program polls the mouse, false while it waits for characters.
    virtual void capture_mouse(bool on) = 0;
    // The input script has delivered its last line.
    virtual bool script_finished() const = 0;
    virtual void script_append(const std::string& text) = 0;
};

std::unique_ptr<Backend> make_headless(const Options& options);
// Null when SDL video cannot start.
std::unique_ptr<Backend> make_sdl(const Options& options);

// Input the backends deliver to the machine.
void deliver_key_bytes(const std::string& bytes);
void deliver_chars(const std::string& cp437);
void deliver_mouse_motion(int dx, int dy);
void deliver_mouse_buttons(int bits);

// The 768 palette bytes (6-bit values) of the display.
const Byte* palette();
// The text console shows what is written to it (not for the project's own tools).
bool console_shown();

}  // namespace platform::detail
