/*
 * Turns script text into a timeline of input and plays it against the virtual clock. append()
 * feeds parse() line by line; a wait moves end_ on, and events are stored with the end_ of that
 * moment, so lines_ stays in time order. The program, heap and arg lines go to settings_ instead.
 * next_moment() tells when something is due, and deliver_until() hands the due lines through
 * perform() to the backend. A line that cannot be read throws std::invalid_argument with its
 * number.
 */
#include "platform/script.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/cp437.h"

namespace platform {

std::string trim(const std::string& s) {
    // The carriage return is trimmed too, so files with CR LF line ends read the same.
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

namespace {

// A screenshot's name: a plain file name ending in .png, in any case.
bool is_shot_name(const std::string& name) { return is_plain_name(name) && wildcard_match("?*.png", name); }

// A button state by name, or as the driver's bits 0..7 (4 = middle).
int button_bits(const std::string& name) {
    if (name == "none") return 0;
    if (name == "left") return 1;
    if (name == "right") return 2;
    if (name == "both") return 3;
    // 3 is left and right together, the same as "both"; the digits also reach the states with bit
    // 4, which have no name.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '7') return name[0] - '0';
    return -1;
}

std::optional<DateTime> parse_clock(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    char extra = 0;
    // Exactly 7 means all fields and nothing behind them: an eighth match is trailing text, fewer
    // is a missing field.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d %c", &year, &month, &day, &hour, &minute, &second, &hundredths,
                    &extra) != 7)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    // date.ok() knows the length of months, so 30 February is refused.
    if (year < 1980 || year > 2099 || !date.ok() || hour > 23 || minute > 59 || second > 59 || hundredths > 99 ||
        hour < 0 || minute < 0 || second < 0 || hundredths < 0)
        return std::nullopt;
    // Worked out from the date, as the line does not carry it: 0 is Sunday, and 1990-01-01 gives
    // 1, a Monday.
    const unsigned weekday = std::chrono::weekday(std::chrono::sys_days(date)).c_encoding();
    return DateTime{Word(year), Word(month),  Word(day),    Word(weekday),
                    Word(hour), Word(minute), Word(second), Word(hundredths)};
}

// A wait's milliseconds: digits only, a day at most.
std::optional<uint64_t> wait_ms(const std::string& text) {
    // Nine digits at most, so stoull cannot overflow before the comparison with kLongestWait.
    if (text.size() > 9 || !all_digits(text)) return std::nullopt;
    const uint64_t ms = std::stoull(text);
    if (ms > kLongestWait) return std::nullopt;
    return ms;
}

}  // namespace

void Script::append(const std::string& text) {
    // Set even for an empty text: next_moment() then returns end_ and not nullopt.
    active_ = true;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A member, so the numbering goes on over several append() calls.
        ++line_number_;
        parse(line);
    }
}

void Script::parse(const std::string& raw) {
    const std::string line = trim(raw);
    const std::string verb = line.substr(0, line.find(' '));
    const std::string rest = verb.size() < line.size() ? line.substr(verb.size() + 1) : "";
    // Handled before the cut at "#", as typed text may contain that character.
    if (verb == "type") {
        lines_.push_back({end_, Verb::Type, Key::None, 0, 0, utf8_to_cp437(rest)});
        return;
    }
    if (verb == "arg") {  // taken as written: a file's name may hold "#"
        settings_.args.push_back(rest);
        return;
    }
    const auto fail = [&](const std::string& why) {
        // Throws and so does not return, which is why the code after a fail() may use the checked
        // value.
        throw std::invalid_argument("Skriptzeile " + std::to_string(line_number_) + ": " + why + ": " + line);
    };
    const std::string arg = trim(rest.substr(0, rest.find('#')));
    if (verb.empty() || verb[0] == '#') return;
    if (verb == "key" || verb == "press" || verb == "release" || verb == "down" || verb == "up") {
        const std::optional<Key> key = key_named(arg);
        if (!key) fail("unbekannte Taste");
        const Verb v = verb == "key"       ? Verb::Key
                       : verb == "press"   ? Verb::Press
                       : verb == "release" ? Verb::Release
                       : verb == "down"    ? Verb::Down
                                           : Verb::Up;
        lines_.push_back({end_, v, *key, 0, 0, ""});
    } else if (verb == "char") {
        unsigned code = 0;
        char extra = 0;
        if (std::sscanf(arg.c_str(), "%u %c", &code, &extra) != 1 || code > 255) fail("erwartet: char 0..255");
        // Built with a length, so code 0 survives as a character. This is how "char 0" and "char
        // 72" bring back an extended key.
        lines_.push_back({end_, Verb::Type, Key::None, 0, 0, std::string(1, char(code))});
    } else if (verb == "clock") {
        const std::optional<DateTime> time = parse_clock(arg);
        if (!time) fail("erwartet: clock JJJJ-MM-TT hh:mm:ss.hh");
        lines_.push_back({end_, Verb::Clock, Key::None, 0, 0, "", *time});
    } else if (verb == "program") {
        if (arg.empty()) fail("erwartet: program NAME VERSION");
        settings_.program = arg;
    } else if (verb == "heap") {
        long bytes = 0;
        char extra = 0;
        if (std::sscanf(arg.c_str(), "%ld %c", &bytes, &extra) != 1 || bytes < 0 || bytes > INT32_MAX)
            fail("erwartet: heap BYTES");
        settings_.heap = int32_t(bytes);
    } else if (verb == "mouse") {
        int dx = 0, dy = 0;
        char extra = 0;
        if (std::sscanf(arg.c_str(), "%d %d %c", &dx, &dy, &extra) != 2) fail("erwartet: mouse DX DY");
        lines_.push_back({end_, Verb::Mouse, Key::None, dx, dy, ""});
    } else if (verb == "button") {
        const int bits = button_bits(arg);
        if (bits < 0) fail("erwartet: button left|right|both|none");
        lines_.push_back({end_, Verb::Button, Key::None, bits, 0, ""});
    } else if (verb == "wait") {
        const std::optional<uint64_t> ms = wait_ms(arg);
        if (!ms) fail("erwartet: wait MS (0 bis " + std::to_string(kLongestWait) + ", höchstens ein Tag)");
        // Without this check end_ would wrap to a small number and later lines would lie before
        // earlier ones.
        if (*ms > UINT64_MAX - end_) fail("die Zeitleiste wäre länger, als die Uhr zählt");
        end_ += *ms;
    } else if (verb == "shot") {
        if (!is_shot_name(arg)) fail("erwartet: shot NAME.png (ein Dateiname ohne Verzeichnis)");
        lines_.push_back({end_, Verb::Shot, Key::None, 0, 0, arg});
    } else if (verb == "quit") {
        lines_.push_back({end_, Verb::Quit, Key::None, 0, 0, ""});
    } else {
        fail("unbekannter Befehl");
    }
}

std::optional<uint64_t> Script::next_moment() const {
    if (!active_) return std::nullopt;
    // Once the lines are used up it is end_, so a wait at the end of the script still counts.
    return next_ < lines_.size() ? lines_[next_].at : end_;
}

void Script::deliver_until(uint64_t until, uint64_t& clock) {
    while (next_ < lines_.size() && lines_[next_].at <= until) {
        // next_ moves on before the line is performed, so an exception from it does not make the
        // line run twice. line refers into lines_: an append() during perform() could leave it
        // dangling.
        const Line& line = lines_[next_++];
        // Raises the clock to the line's moment but does not set it back when the line is overdue.
        clock = std::max(clock, line.at);
        perform(line);
    }
}

void Script::press(Key key) {
    // Tracked first, because key_chars() is given the state with this key already down.
    keys_.track(key, true);
    detail::deliver_key_bytes(make_bytes(key));
    detail::deliver_chars(key_chars(key, keys_, true));
}

void Script::perform(const Line& line) {
    switch (line.verb) {
        // A key is a press and a release at the same moment, so it falls through to the release.
        case Verb::Key: press(line.key); [[fallthrough]];
        case Verb::Release:
            keys_.track(line.key, false);
            detail::deliver_key_bytes(break_bytes(line.key));
            break;
        case Verb::Press: press(line.key); break;
        // Down and Up send the bytes alone, without characters and without touching keys_. A
        // recording holds the characters in type and char lines of their own, and they would
        // otherwise arrive twice.
        case Verb::Down: detail::deliver_key_bytes(make_bytes(line.key)); break;
        case Verb::Up: detail::deliver_key_bytes(break_bytes(line.key)); break;
        case Verb::Type: detail::deliver_chars(line.text); break;
        case Verb::Clock: detail::deliver_clock(line.time); break;
        case Verb::Mouse: detail::deliver_mouse_motion(line.x, line.y); break;
        case Verb::Button: detail::deliver_mouse_buttons(line.x); break;
        case Verb::Shot: detail::take_shot(line.text); break;
        case Verb::Quit: request_quit(); break;
    }
}

std::string clock_line(const DateTime& t) {
    char text[64];
    // Zero-padded to the form parse_clock() reads, such as "clock 1990-01-01 08:05:00.00"; the
    // weekday is left out, as it follows from the date.
    std::snprintf(text, sizeof text, "clock %04d-%02d-%02d %02d:%02d:%02d.%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.hundredths);
    return text;
}

}  // namespace platform
