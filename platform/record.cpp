/*
 * Writes a run's input as script lines while it happens, in the syntax Script::parse reads. open()
 * refuses to overwrite a foreign file and writes the head. The event methods then turn their data
 * into text for line(), which puts a wait before it when the clock has moved on. Everything goes
 * through write(), which flushes each piece and falls silent after the first failure. close() adds
 * the last line and gives up the file, and later calls write nothing.
 */
#include "platform/record.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/cp437.h"
#include "platform/keymap.h"
#include "platform/script.h"

namespace platform::detail {
namespace {

// "down NAME" / "up NAME" for the bytes a key's press / release sends.
const std::map<std::string, std::string>& key_lines() {
    static const std::map<std::string, std::string> lines = [] {
        std::map<std::string, std::string> m;
        for (Byte k = 0; k < kKeyCount; ++k) {
            const auto key = static_cast<Key>(k);
            const std::string name(key_name(key));
            if (make_bytes(key).empty() || name.empty()) continue;
            // emplace keeps an entry that is already there, so of two keys with the same bytes the
            // lower-numbered one gives the name.
            m.emplace(make_bytes(key), "down " + name);
            m.emplace(break_bytes(key), "up " + name);
        }
        return m;
    }();
    return lines;
}

// A space goes out as "char 32": Script::parse trims a line's ends, and a space at the end of a
// type line would be lost.
bool typeable(unsigned char c) { return c > ' ' && c != 127 && c != 255; }

const char* const kHead = "# Aufnahme: ";

// A file that is there and is not a recording (the start of its first line tells).
bool other_file_at(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    char start[16] = {};
    const size_t read = std::fread(start, 1, std::strlen(kHead), file);
    std::fclose(file);
    // An empty file counts as foreign too, since its start is shorter than kHead.
    return std::string(start, read) != kHead;
}

// Something at path that is no file (a pipe, a device, a directory): nothing is recorded into it.
bool no_file_at(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

const char* button_name(int bits) {
    static const char* const kNames[] = {"none", "left", "right", "both"};
    return bits >= 0 && bits < 4 ? kNames[bits] : nullptr;
}

}  // namespace

bool Recorder::open(const std::string& path, const std::string& program, const Options& options, bool window) {
    if (no_file_at(path)) {  // opening a pipe would wait for its reader
        std::fprintf(stderr, "Aufnahme nicht angelegt: %s %s.\n", path.c_str(), why_not_readable(path).c_str());
        return false;
    }
    if (other_file_at(path)) {
        std::fprintf(stderr, "Aufnahme nicht angelegt: %s gibt es schon und ist keine Aufnahme.\n", path.c_str());
        return false;
    }
    // Mode "w" empties the file at once, so both checks above must come first.
    file_.reset(std::fopen(path.c_str(), "w"));
    if (!file_) {
        std::fprintf(stderr, "Aufnahme nicht anlegbar: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    path_ = path;
    write(kHead + std::string("ein Eingabeskript; abspielen mit --replay ") + path + "\n");
    write("program " + program + "\n");
    write("heap " + std::to_string(options.heap) + "\n");
    write("# Fenster: --scale " + std::to_string(options.scale) + (options.fullscreen ? " --fullscreen" : "") +
          (window ? "" : " (ohne Fenster)") + "\n");
    return !failed_;
}

void Recorder::key_bytes(uint64_t at, const std::string& bytes) {
    const auto& lines = key_lines();
    const auto found = lines.find(bytes);
    // Bytes that match no key are left out without a message.
    if (found != lines.end()) line(at, found->second);
}

void Recorder::chars(uint64_t at, const std::string& cp437) {
    std::string run;
    const auto flush_run = [&] {
        if (!run.empty()) line(at, "type " + cp437_to_utf8(run));
        run.clear();
    };
    for (const char c : cp437) {
        if (!extended_ && typeable(static_cast<unsigned char>(c))) {
            run += c;
            continue;
        }
        flush_run();
        line(at, "char " + std::to_string(static_cast<unsigned char>(c)));
        // A 0 announces an extended key, whose next byte is a code even if it looks like a letter:
        // 'a', 0, 72 gives "type a", "char 0", "char 72". After 0, 0 the flag is off again, as the
        // second 0 was the code. It is a member because the pair may be split over two calls.
        extended_ = !extended_ && c == 0;
    }
    flush_run();
}

void Recorder::mouse_motion(uint64_t at, int dx, int dy) {
    line(at, "mouse " + std::to_string(dx) + " " + std::to_string(dy));
}

void Recorder::mouse_buttons(uint64_t at, int bits) {
    const char* name = button_name(bits);
    // Bits 4 to 7 have no name and are written as a digit, which button_bits() reads back.
    line(at, "button " + (name ? std::string(name) : std::to_string(bits)));
}

void Recorder::clock(uint64_t at, const DateTime& t) { line(at, clock_line(t)); }

void Recorder::shot(uint64_t at, const std::string& name) { line(at, "shot " + name); }

void Recorder::close(uint64_t at, const std::string& how, bool quit) {
    if (!file_) return;
    line(at, (quit ? "quit  # " : "# ") + how);
    // release() keeps the unique_ptr from closing the file a second time; fclose can still report
    // a late write error.
    const bool closed = std::fclose(file_.release()) == 0;
    if (!closed && !failed_) {
        failed_ = true;
        std::fprintf(stderr, "Aufnahme %s: Schreibfehler: %s\n", path_.c_str(), std::strerror(errno));
    }
}

void Recorder::line(uint64_t at, const std::string& text) {
    // With last_ at 100, an event at 250 writes "wait 150" first. An earlier moment gets no wait
    // and leaves last_ alone, because a script's time cannot run backwards.
    if (at > last_) write("wait " + std::to_string(at - last_) + "\n");
    last_ = std::max(last_, at);
    write(text + "\n");
}

void Recorder::write(const std::string& text) {
    if (!file_ || failed_) return;
    // Flushed each time, so that the lines so far are out of the program's buffer if the run
    // breaks off.
    if (std::fputs(text.c_str(), file_.get()) < 0 || std::fflush(file_.get()) != 0) {
        failed_ = true;
        std::fprintf(stderr, "Aufnahme %s: Schreibfehler: %s; sie endet hier.\n", path_.c_str(), std::strerror(errno));
    }
}

}  // namespace platform::detail
