#include "platform/platform.h"

#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/record.h"
#include "platform/script.h"

namespace platform {

ExitProcedure ExitProc = nullptr;
uint32_t RandSeed = 0;

namespace {

constexpr DateTime kDefaultClock{1995, 6, 15, 4, 12, 0, 0, 0};
constexpr Byte kDisplayVgaColour = 8;
// Characters a script delivered that the program leaves unread this long (on
// the virtual clock) after the script's last moment, or after it last read
// one, are dropped and the run ends: a program that reads only key bytes ends.
constexpr uint64_t kUnreadCharsGrace = 1000;
constexpr int kDisplayLost = 1;

struct Machine {
    Options options;
    std::unique_ptr<detail::Backend> backend;
    std::array<Byte, kScreenBytes> screen{};
    std::array<Byte, 768> palette{};
    Byte mode = kModeText;
    KeyByteHandler key_vector = bios_key_handler;
    Byte keyboard_status = 0;
    std::deque<Byte> chars;
    uint64_t char_read_at = 0;  // virtual moment the program last read a character
    bool quit = false;
    std::string window_lost;  // why the window went away, "" while it is there
    Integer mouse_x = 0;
    Integer mouse_y = 0;
    Integer mouse_buttons = 0;
    Integer timer_period = 0;
    uint64_t timer_deadline = 0;   // on the backend's clock
    uint64_t timer_vdeadline = 0;  // on the virtual clock
    DateTime clock = kDefaultClock;
    std::deque<DateTime> clock_readings;  // from a script: what the next calls of now() give
    int32_t heap_used = 0;
    // The input timeline and the virtual clock, which moves only while the
    // program waits: script lines are delivered at their moments on it, and
    // live input (the window's) is taken only while the program waits and
    // belongs to the moment that wait ends at.
    Script script;
    bool replay = false;  // the script is a recording played in the window
    uint64_t vclock = 0;
    bool in_wait = false;
    bool open_wait = false;  // waiting for input, with no end
    uint64_t wait_target = 0;
    uint64_t wait_start = 0;  // backend ticks when an open wait began
    std::optional<uint64_t> open_moment;
    bool from_script = false;
    detail::Recorder recorder;
    std::map<std::string, std::string> shots;  // a script's shot name -> the file this run wrote for it
    RescueProcedure rescue = nullptr;
    bool rescue_failed = false;
    UnsavedCheck unsaved = nullptr;
    TimedProcedure timed = nullptr;
    uint64_t timed_at = 0;  // on ticks_ms()
};

Machine& machine() {
    static Machine m;
    return m;
}

detail::Backend& backend() {
    Machine& m = machine();
    if (!m.backend) m.backend = detail::make_headless();
    return *m.backend;
}

void check_quit() {
    if (quit_requested()) throw QuitRequest{};
}

// Script lines due up to until, the clock following each line's moment.
void deliver_script(uint64_t until) {
    Machine& m = machine();
    m.from_script = true;
    m.script.deliver_until(until, m.vclock);
    m.from_script = false;
}

// Every input and timer call first takes what is due.
void take_input() {
    deliver_script(machine().vclock);
    check_quit();
}

// Milliseconds on ticks_ms() until the timed procedure's moment; none without one.
std::optional<uint64_t> until_timed() {
    const Machine& m = machine();
    if (!m.timed) return std::nullopt;
    return m.timed_at - std::min(m.timed_at, ticks_ms());
}

// The timed procedure, once its moment has come.
void run_timed_procedure() {
    Machine& m = machine();
    if (!m.timed || ticks_ms() < m.timed_at) return;
    const TimedProcedure procedure = m.timed;
    m.timed = nullptr;
    procedure();
}

// The script is through once its last moment has passed and the program has
// read the characters it delivered, or left them unread for kUnreadCharsGrace.
bool script_through() {
    const Machine& m = machine();
    if (!m.script.finished(m.vclock)) return false;
    return m.chars.empty() || m.vclock >= std::max(m.script.end(), m.char_read_at) + kUnreadCharsGrace;
}

// Every wait for input or time: once the script is through, a wait means quit.
void begin_wait() {
    if (script_through()) request_quit();
    check_quit();
}

// The virtual clock passes to target while the window sleeps until
// real_deadline; the window's input comes at the end of a wait that lets
// virtual time pass, the script's lines on the way.
void pass_time(uint64_t target, uint64_t real_deadline) {
    Machine& m = machine();
    m.in_wait = true;
    m.wait_target = target;
    backend().wait_until(real_deadline, target > m.vclock);
    m.in_wait = false;
    deliver_script(target);
    m.vclock = std::max(m.vclock, target);
    run_timed_procedure();
}

// Blocks until input may be there: the script's next line (in a window at
// the recorded pace), or the window's input; or until the timed procedure's moment.
void wait_for_input() {
    Machine& m = machine();
    const std::optional<uint64_t> wake = until_timed();
    if (const std::optional<uint64_t> next = m.script.next_moment()) {
        uint64_t target = std::max(m.vclock, *next);
        if (wake) target = std::min(target, m.vclock + *wake);
        pass_time(target, backend().ticks() + (target - m.vclock));
        return;
    }
    m.in_wait = m.open_wait = true;
    m.open_moment.reset();
    m.wait_start = backend().ticks();
    const bool more = backend().wait_for_input(wake ? m.wait_start + *wake : UINT64_MAX);
    const uint64_t waited = std::max<uint64_t>(1, backend().ticks() - m.wait_start);
    m.vclock = m.open_moment.value_or(m.vclock + waited);
    m.in_wait = m.open_wait = false;
    run_timed_procedure();
    if (!more) request_quit();
}

// The moment on the virtual clock that input delivered now belongs to.
uint64_t input_moment() {
    Machine& m = machine();
    if (m.from_script || !m.in_wait) return m.vclock;
    if (!m.open_wait) return m.wait_target;
    if (!m.open_moment) m.open_moment = m.vclock + std::max<uint64_t>(1, backend().ticks() - m.wait_start);
    return *m.open_moment;
}

// The palette the video BIOS loads with mode 13h.
void load_default_palette(std::array<Byte, 768>& pal) {
    static constexpr Byte kEga[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static constexpr Byte kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Nine rings of 24 hues: three intensities, three saturations each.
    static constexpr Byte kLevels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                           {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                           {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    static constexpr int kRamp[24] = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    pal.fill(0);
    for (int i = 0; i < 16; ++i) {
        std::copy_n(kEga[i], 3, &pal[i * 3]);
        std::fill_n(&pal[(16 + i) * 3], 3, kGrey[i]);
    }
    for (int ring = 0; ring < 9; ++ring) {
        for (int hue = 0; hue < 24; ++hue) {
            Byte* rgb = &pal[(32 + ring * 24 + hue) * 3];
            rgb[0] = kLevels[ring][kRamp[(hue + 16) % 24]];
            rgb[1] = kLevels[ring][kRamp[(hue + 8) % 24]];
            rgb[2] = kLevels[ring][kRamp[hue]];
        }
    }
}

std::string read_text_file(const std::string& path) {
    File file;
    const int64_t size = file.open_read(path) ? file.size() : -1;
    std::string text(size_t(std::max<int64_t>(size, 0)), '\0');
    if (size < 0 || file.read(text.data(), text.size()) != text.size())
        throw std::runtime_error(path + " " + why_not_readable(path) + ".");
    return text;
}

Integer clamp_to(int value, int limit) { return static_cast<Integer>(std::clamp(value, 0, limit - 1)); }

DateTime local_time() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    localtime_r(&tv.tv_sec, &tm);
    return {Word(tm.tm_year + 1900), Word(tm.tm_mon + 1), Word(tm.tm_mday), Word(tm.tm_wday),
            Word(tm.tm_hour),        Word(tm.tm_min),     Word(tm.tm_sec),  Word(tv.tv_usec / 10000)};
}

void advance_seed() { RandSeed = RandSeed * 134775813u + 1u; }

}  // namespace

// ---------------------------------------------------------------- lifecycle

void init(const Options& options) {
    shutdown();
    Machine& m = machine();
    m = Machine{};
    m.options = options;
    ExitProc = nullptr;
    RandSeed = 0;
    if (!options.script.empty()) m.script.append(read_text_file(options.script));
    if (!options.script_text.empty()) m.script.append(options.script_text);
    if (!options.replay.empty()) m.script.append(read_text_file(options.replay));
    m.replay = !options.replay.empty();
    if (m.replay && m.script.settings().heap) m.options.heap = *m.script.settings().heap;  // as recorded
    const bool scripted = !options.script.empty() || !options.script_text.empty();
    if (!options.headless && !scripted) {
#ifdef __EMSCRIPTEN__
        m.backend = detail::make_web(options);
#else
        m.backend = detail::make_sdl(options);
#endif
        if (!m.backend)
            throw std::runtime_error("Keine Anzeige gefunden; ohne Fenster läuft das Programm mit --headless.");
    }
    if (!m.backend) m.backend = detail::make_headless();
}

void shutdown() {
    Machine& m = machine();
    m.recorder.close(m.vclock, "Ende", false);
    if (m.backend && m.mode != kModeText) m.backend->mode_changed(kModeText);
    m.mode = kModeText;
    m.backend.reset();
}

void run_exit_procedures() {
    while (ExitProc != nullptr) {
        const ExitProcedure procedure = ExitProc;
        ExitProc = nullptr;
        procedure();
    }
}

void set_rescue_procedure(RescueProcedure procedure) { machine().rescue = procedure; }

void rescue() {
    const RescueProcedure procedure = machine().rescue;
    machine().rescue = nullptr;
    if (procedure && !procedure()) machine().rescue_failed = true;
}

void set_unsaved_check(UnsavedCheck check) { machine().unsaved = check; }

bool unsaved_work() {
    const UnsavedCheck check = machine().unsaved;
    return check != nullptr && check();
}

void set_timed_procedure(TimedProcedure procedure, uint64_t at_ms) {
    machine().timed = procedure;
    machine().timed_at = at_ms;
}

void request_quit() { machine().quit = true; }
bool quit_requested() { return machine().quit || detail::caught_end_signal() != 0; }

void halt(int code) { throw Halt{code}; }
void run_error(int code, const std::string& file) { throw RunError{code, file}; }

// ---------------------------------------------------------------- display

Byte* screen() { return machine().screen.data(); }

void set_palette(int first, int count, const Byte* rgb) {
    const int from = std::clamp(first, 0, 256);
    const int to = std::clamp(first + count, from, 256);
    for (int i = from * 3; i < to * 3; ++i) machine().palette[i] = rgb[i - first * 3] & 63;
}

void get_palette(int first, int count, Byte* rgb) {
    const int from = std::clamp(first, 0, 256);
    const int to = std::clamp(first + count, from, 256);
    std::copy(machine().palette.begin() + from * 3, machine().palette.begin() + to * 3, rgb + (from - first) * 3);
}

Byte video_mode() { return machine().mode; }

void set_video_mode(Byte mode) {
    Machine& m = machine();
    m.mode = mode;
    if (mode == kModeGraphics) {
        m.screen.fill(0);
        load_default_palette(m.palette);
    }
    backend().mode_changed(mode);
}

Byte display_combination() { return kDisplayVgaColour; }

bool save_png(const std::string& path) {
    return save_png(path, machine().screen.data(), kScreenWidth, kScreenHeight, machine().palette.data());
}

// ---------------------------------------------------------------- keyboard

KeyByteHandler key_vector() { return machine().key_vector; }
void set_key_vector(KeyByteHandler handler) { machine().key_vector = handler; }
void bios_key_handler(Byte) {}

Byte& keyboard_status() { return machine().keyboard_status; }
void keyboard_lights_update() {}

bool key_pressed() {
    take_input();
    Machine& m = machine();
    if (!m.chars.empty()) return true;
    begin_wait();
    backend().present(false);
    // A poll takes a moment: a program polling in a loop reaches the next
    // line, one polling once a frame keeps its pace.
    pass_time(m.vclock + 1, backend().ticks());
    check_quit();
    return !m.chars.empty();
}

Byte read_key() {
    take_input();
    Machine& m = machine();
    while (m.chars.empty()) {
        begin_wait();
        backend().capture_mouse(false);
        backend().present(true);
        wait_for_input();
        check_quit();
    }
    const Byte c = m.chars.front();
    m.chars.pop_front();
    m.char_read_at = m.vclock;
    return c;
}

std::string read_line() {
    std::string line;
    for (Byte c = read_key(); c != '\r'; c = read_key()) {
        if (c == '\b') {
            if (!line.empty()) line.pop_back();
        } else if (c == 0) {
            read_key();  // the code of an extended key
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

// ---------------------------------------------------------------- mouse

bool mouse_driver_present() { return machine().options.mouse; }

bool mouse_reset() {
    if (!mouse_driver_present()) return false;
    mouse_set(kScreenWidth / 2, kScreenHeight / 2);
    return true;
}

void pointer_drawn(int x, int y) { backend().pointer_drawn(x, y); }

void mouse_read(Integer& x, Integer& y, Integer& buttons) {
    take_input();
    backend().capture_mouse(true);
    backend().present(false);
    const Machine& m = machine();
    x = m.mouse_x;
    y = m.mouse_y;
    buttons = m.mouse_buttons;
}

void mouse_set(Integer x, Integer y) {
    machine().mouse_x = clamp_to(x, kScreenWidth);
    machine().mouse_y = clamp_to(y, kScreenHeight);
}

// ---------------------------------------------------------------- timer kit

void timer_start() { machine().timer_deadline = machine().timer_vdeadline = 0; }
void timer_stop() { machine().timer_deadline = machine().timer_vdeadline = 0; }

void timer_set(Integer ms) {
    machine().timer_period = std::max<Integer>(ms, 0);
    timer_reset();
}

void timer_reset() {
    take_input();
    Machine& m = machine();
    m.timer_deadline = backend().ticks() + uint64_t(m.timer_period);
    m.timer_vdeadline = m.vclock + uint64_t(m.timer_period);
}

bool timer_done() {
    take_input();
    begin_wait();
    Machine& m = machine();
    backend().present(backend().ticks() < m.timer_deadline);
    pass_time(std::max(m.vclock, m.timer_vdeadline), m.timer_deadline);
    check_quit();
    return true;
}

// ---------------------------------------------------------------- speaker, delay

void sound(Word hz) { backend().tone(hz); }
void nosound() { backend().tone(0); }

void delay(Word ms) {
    take_input();
    begin_wait();
    backend().present(true);
    pass_time(machine().vclock + ms, backend().ticks() + ms);
    check_quit();
}

// ---------------------------------------------------------------- clock

// A script's clock lines give the readings in turn; a window without one gives the time of day.
DateTime now() {
    Machine& m = machine();
    deliver_script(m.vclock);  // a clock line of this moment
    if (!m.clock_readings.empty()) {
        m.clock = m.clock_readings.front();
        m.clock_readings.pop_front();
    } else if (!backend().headless() && !m.script.active()) {
        m.clock = local_time();
    }
    if (m.recorder.active()) m.recorder.clock(m.vclock, m.clock);
    return m.clock;
}
void set_clock(const DateTime& t) { machine().clock = t; }
uint64_t ticks_ms() { return backend().headless() ? machine().vclock : backend().ticks(); }

void randomize() {
    const DateTime t = now();
    RandSeed = (uint32_t(t.hour << 8 | t.minute) << 16) | uint32_t(t.second << 8 | t.hundredths);
}

Word random(Word range) {
    advance_seed();
    return static_cast<Word>((uint64_t(RandSeed) * range) >> 32);
}

double random_real() {
    advance_seed();
    return RandSeed / 4294967296.0;
}

// ---------------------------------------------------------------- heap budget

int32_t mem_avail() { return std::max(machine().options.heap - machine().heap_used, 0); }
int32_t max_avail() { return mem_avail(); }

bool (*heap_error)(size_t bytes) = nullptr;

bool heap_take(size_t bytes) {
    while (bytes > size_t(mem_avail()))
        if (heap_error == nullptr || !heap_error(bytes)) return false;
    machine().heap_used += int32_t(bytes);
    return true;
}

void heap_give(size_t bytes) {
    Machine& m = machine();
    m.heap_used -= int32_t(std::min(bytes, size_t(m.heap_used)));
}

// ---------------------------------------------------------------- test support

void script_append(const std::string& text) { machine().script.append(text); }
bool script_finished() { return script_through(); }

// ---------------------------------------------------------------- backend input

namespace detail {

void deliver_key_bytes(const std::string& bytes) {
    if (machine().recorder.active()) machine().recorder.key_bytes(input_moment(), bytes);
    for (const char b : bytes) {
        if (const KeyByteHandler handler = machine().key_vector) handler(static_cast<Byte>(b));
    }
}

void deliver_chars(const std::string& cp437) {
    if (machine().recorder.active()) machine().recorder.chars(input_moment(), cp437);
    machine().chars.insert(machine().chars.end(), cp437.begin(), cp437.end());
}

void deliver_mouse_motion(int dx, int dy) {
    Machine& m = machine();
    if (m.recorder.active()) m.recorder.mouse_motion(input_moment(), dx, dy);
    m.mouse_x = clamp_to(m.mouse_x + dx, kScreenWidth);
    m.mouse_y = clamp_to(m.mouse_y + dy, kScreenHeight);
}

void deliver_mouse_buttons(int bits) {
    if (machine().recorder.active()) machine().recorder.mouse_buttons(input_moment(), bits);
    machine().mouse_buttons = static_cast<Integer>(bits);
}

bool awaiting_character() { return machine().open_wait; }

bool work_followed() { return machine().unsaved != nullptr; }

void deliver_clock(const DateTime& t) { machine().clock_readings.push_back(t); }

bool replaying() { return machine().replay && machine().script.active(); }

void end_replay() {
    Machine& m = machine();
    m.script = Script{};
    m.replay = false;
    m.clock_readings.clear();
    std::puts("Wiedergabe beendet: es geht von Hand weiter.");
    std::fflush(stdout);
}

bool start_recording(const std::string& path, const std::string& program, const std::vector<std::string>& args) {
    return machine().recorder.open(path, program, args, machine().options, !backend().headless());
}

void end_recording(const std::string& how, bool quit) { machine().recorder.close(machine().vclock, how, quit); }

void record_shot(const std::string& name) {
    if (machine().recorder.active()) machine().recorder.shot(input_moment(), name);
}

namespace {

// The first free name of the series of NAME.png (NAMEnnnn.png; a name that
// ends in four digits, as F12's shot0002.png, continues its own series).
std::string free_shot_name(const std::string& name) {
    constexpr size_t kDigits = 4;
    const size_t dot = name.size() - 4;  // ".png", in the case the script wrote it
    std::string stem = name.substr(0, dot);
    const bool numbered = stem.size() > kDigits &&
                          std::all_of(stem.end() - kDigits, stem.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (numbered) stem.resize(stem.size() - kDigits);
    return first_free_name("", stem, name.substr(dot));
}

// The screen under name in the current directory, named on stdout.
void write_screenshot(const std::string& name) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(name, ec).string();
    if (save_png(name)) {
        std::printf("Bildschirmfoto: %s\n", path.c_str());
        record_shot(name);
    } else {
        std::fprintf(stderr, "Bildschirmfoto nicht geschrieben: %s\n", path.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

void take_screenshot() {
    const std::string name = first_free_name("", "shot", ".png");
    if (!name.empty()) write_screenshot(name);
}

void take_shot(const std::string& name) {
    std::map<std::string, std::string>& shots = machine().shots;
    if (const auto written = shots.find(name); written != shots.end()) return write_screenshot(written->second);
    std::string file = resolve_path(name);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) file = free_shot_name(name);
    if (file.empty()) {
        std::fprintf(stderr, "Bildschirmfoto nicht geschrieben: %s und alle Nummern danach gibt es schon\n",
                     name.c_str());
        return;
    }
    shots[name] = file;
    write_screenshot(file);
}

bool recording_failed() { return machine().recorder.failed(); }

bool rescue_failed() { return machine().rescue_failed; }

void lose_window(const std::string& why) {
    Machine& m = machine();
    if (m.window_lost.empty()) m.window_lost = why;
    request_quit();
}

const std::string& window_lost() { return machine().window_lost; }

void end_without_display() {
    static bool ending = false;
    if (ending) std::_Exit(kDisplayLost);  // lost again on the way out
    ending = true;
    rescue();
    Machine& m = machine();
    m.recorder.close(m.vclock, "Ende: Verbindung zur Anzeige verloren", false);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: Verbindung zur Anzeige verloren; das Programm endet.\n", m.options.title.c_str());
    std::_Exit(kDisplayLost);
}

const ScriptSettings& script_settings() { return machine().script.settings(); }

const Byte* palette() { return machine().palette.data(); }

bool console_shown() { return machine().options.console; }

}  // namespace detail
}  // namespace platform
