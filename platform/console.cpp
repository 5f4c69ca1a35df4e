// The text console: code page 437 text on stdout, colours only on a terminal.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool on_terminal() { return isatty(STDOUT_FILENO) == 1; }

void put(const std::string& utf8) {
    if (detail::console_shown()) std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// DOS colour numbers to ANSI colour numbers (bit 3 = bright).
int ansi_colour(Byte dos) {
    // The two numberings swap the red and blue bits: DOS 1 (blue) is ANSI 4, and DOS 4 (red) is
    // ANSI 1.
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[dos & 7];
}

}  // namespace

void console_clear() {
    if (on_terminal()) put("\x1B[2J\x1B[H");
}

void console_colors(Byte foreground, Byte background) {
    if (!on_terminal()) return;
    // The DOS default pair becomes a reset, so the terminal's own default colours return instead
    // of an explicit grey on black.
    if (foreground == LightGray && background == Black) {
        put("\x1B[0m");
        return;
    }
    // Bright colours have their own ANSI ranges: foreground 14 on background 1 gives 90 + 3 and 40
    // + 4, sent as 93;44.
    const int fg = (foreground & 8 ? 90 : 30) + ansi_colour(foreground);
    const int bg = (background & 8 ? 100 : 40) + ansi_colour(background);
    put("\x1B[" + std::to_string(fg) + ";" + std::to_string(bg) + "m");
}

void console_write(const std::string& cp437_text) { put(cp437_to_utf8(cp437_text)); }

void console_writeln(const std::string& cp437_text) {
    console_write(cp437_text);
    put("\n");
    std::fflush(stdout);
}

void console_startup_line(const std::string& text) {
    char free_heap[16];
    // Even an 11-character int fits: with brackets, space and terminator it takes 15 of the 16
    // bytes.
    std::snprintf(free_heap, sizeof free_heap, "[%6d] ", int(mem_avail()));
    console_writeln(free_heap + text);
}

}  // namespace platform
