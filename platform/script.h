// The input script: a timeline of input lines on a virtual clock.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keymap.h"
#include "platform/platform.h"

namespace platform {

// What a recording says about the run it was made of (its settings lines).
struct ScriptSettings {
    std::string program;  // "tak_jr 1.0"; "" when not given
    std::optional<int32_t> heap;
    std::vector<std::string> args;  // the program's own arguments, one "arg" line each
};

// The longest wait one line may hold: a day of the virtual clock.
constexpr uint64_t kLongestWait = 24ull * 60 * 60 * 1000;

class Script {
public:
    // Appends lines to the timeline, after its last wait. Throws
    // std::invalid_argument naming the line that cannot be read.
    void append(const std::string& text);
    // A timeline was given (possibly empty).
    bool active() const { return active_; }
    // Every line has been delivered and the clock has reached the last wait.
    bool finished(uint64_t clock) const { return active_ && next_ == lines_.size() && clock >= end_; }
    // The timeline's last moment (where its last wait ends).
    uint64_t end() const { return end_; }
    // The moment of the next line not yet delivered, else of the timeline's end.
    std::optional<uint64_t> next_moment() const;
    // Delivers, in order, every line due at or before until; clock follows
    // each line's moment.
    void deliver_until(uint64_t until, uint64_t& clock);
    const ScriptSettings& settings() const { return settings_; }

private:
    enum class Verb { Key, Press, Release, Down, Up, Type, Mouse, Button, Clock, Shot, Quit };
    struct Line {
        uint64_t at;
        Verb verb;
        Key key = Key::None;
        int x = 0, y = 0;
        std::string text;
        DateTime time{};
    };
    void parse(const std::string& line);
    void perform(const Line& line);
    void press(Key key);

    std::vector<Line> lines_;
    size_t next_ = 0;
    uint64_t end_ = 0;  // the moment new lines are placed at
    int line_number_ = 0;
    bool active_ = false;
    KeyState keys_;
    ScriptSettings settings_;
};

// s without the blanks, tabs and carriage returns around it.
std::string trim(const std::string& s);

// The script line of a clock reading: "clock 2026-12-15 23:41:05.12".
std::string clock_line(const DateTime& t);

}  // namespace platform
