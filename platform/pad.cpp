/*
 * Lets a gamepad act as keys and text. Button and stick events enter PadKeys, which looks the
 * button up in a PadMap, picks the polled or the awaited side and passes text and key presses to
 * its two callbacks. held_ remembers which key a source pressed and holders_ counts the sources
 * per key, so a key goes up when its last source lets go. The map starts from defaults that a
 * settings file changes line by line. Time comes from the caller, who must call repeat for held
 * directions to repeat.
 */
#include "platform/pad.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/platform.h"
#include "platform/script.h"

namespace platform {
namespace {

constexpr std::string_view kButtonNames[] = {
    "A",
    "B",
    "X",
    "Y",
    "Back",
    "Guide",
    "Start",
    "LeftStick",
    "RightStick",
    "LeftShoulder",
    "RightShoulder",
    "DpUp",
    "DpDown",
    "DpLeft",
    "DpRight",
    "Misc1",
    "Paddle1",
    "Paddle2",
    "Paddle3",
    "Paddle4",
    "Touchpad",
};
// The names are indexed by button number; this checks their count, while their order must be kept
// by hand.
static_assert(std::size(kButtonNames) == kPadButtonCount, "one name per button");

// One side of a mapping: an optional "TEXT", then an optional key name.
// The reason it cannot be read, or nothing.
std::optional<std::string> read_press(std::string side, PadPress& press) {
    side = trim(side);
    if (!side.empty() && side.front() == '"') {
        const size_t end = side.find('"', 1);
        if (end == std::string::npos) return "Text ohne schließendes \"";
        press.text = side.substr(1, end - 1);
        const bool printable =
            std::all_of(press.text.begin(), press.text.end(), [](char c) { return c >= ' ' && c < 127; });
        if (!printable) return "im Text nur druckbare ASCII-Zeichen";
        side = trim(side.substr(end + 1));
    }
    if (side.empty()) return std::nullopt;
    const std::optional<Key> key = key_named(side);
    if (!key) return "unbekannte Taste \"" + side + "\"";
    // Stored in the map, None would look like a side without a key, so a known name the PC
    // keyboard lacks gets its own message.
    if (*key == Key::None) return "die Taste \"" + side + "\" hat die PC-Tastatur nicht";
    press.key = *key;
    return std::nullopt;
}

// The first bar outside quotes: where the side for awaited characters begins.
size_t side_bar(const std::string& what) {
    // In "a|b" | Return the second bar is the one found. An unclosed quote hides the bars after
    // it, and read_press then reports the missing quote.
    bool quoted = false;
    for (size_t i = 0; i < what.size(); ++i) {
        if (what[i] == '"') quoted = !quoted;
        if (what[i] == '|' && !quoted) return i;
    }
    return std::string::npos;
}

// The reason a line cannot be read, or nothing; map changed when it can.
std::optional<std::string> read_mapping(const std::string& line, PadMap& map) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return std::string("KNOPF = TASTE erwartet");
    const std::string name = trim(line.substr(0, equals));
    const std::optional<PadButton> button = pad_button_named(name);
    if (!button) return "unbekannter Knopf \"" + name + "\"";
    const std::string what = line.substr(equals + 1);
    const size_t bar = side_bar(what);
    // Filled apart from the map, so a line that fails halfway leaves the earlier mapping whole.
    PadAction action;
    if (auto why = read_press(what.substr(0, bar), action.polled)) return why;
    if (bar == std::string::npos) {
        // Without a bar one side serves for both; a bar with nothing after it leaves the awaited
        // side empty.
        action.awaited = action.polled;
    } else if (auto why = read_press(what.substr(bar + 1), action.awaited)) {
        return why;
    }
    map[Byte(*button)] = action;
    return std::nullopt;
}

}  // namespace

std::string_view pad_button_name(PadButton button) {
    return Byte(button) < kPadButtonCount ? kButtonNames[Byte(button)] : "";
}

std::optional<PadButton> pad_button_named(std::string_view name) {
    for (Byte b = 0; b < kPadButtonCount; ++b) {
        if (same_name(kButtonNames[b], name)) return PadButton(b);
    }
    return std::nullopt;
}

PadMap default_pad_map() {
    PadMap map{};
    const auto set = [&map](PadButton button, Key polled, PadPress awaited) {
        map[Byte(button)] = {{"", polled}, awaited};
    };
    set(PadButton::A, Key::LeftCtrl, {"", Key::Return});
    set(PadButton::B, Key::LeftAlt, {"", Key::Escape});
    set(PadButton::X, Key::LeftAlt, {"", Key::LeftAlt});
    set(PadButton::Y, Key::None, {"*.lvl", Key::Return});
    set(PadButton::Back, Key::Escape, {"", Key::Escape});
    set(PadButton::Start, Key::Escape, {"", Key::Escape});
    set(PadButton::DpUp, Key::Up, {"", Key::Up});
    set(PadButton::DpDown, Key::Down, {"", Key::Down});
    set(PadButton::DpLeft, Key::Left, {"", Key::Left});
    set(PadButton::DpRight, Key::Right, {"", Key::Right});
    return map;
}

PadMap read_pad_map(const std::string& text, std::vector<std::string>& errors) {
    PadMap map = default_pad_map();
    size_t start = 0;
    // The number rises in the loop header, so skipped blank and # lines count too and messages
    // name the line as an editor shows it.
    for (int number = 1; start < text.size(); ++number) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (const auto why = read_mapping(line, map))
            errors.push_back("Zeile " + std::to_string(number) + " (" + line + "): " + *why);
    }
    return map;
}

PadMap load_pad_map() {
    constexpr size_t kMaxBytes = 64 * 1024;
    const std::string path = resolve_path(kPadMapFile);
    std::error_code ec;
    // A missing file is no error and stays silent; one that exists but cannot be read is reported
    // below.
    if (!std::filesystem::exists(path, ec)) return default_pad_map();
    const std::string shown = std::filesystem::absolute(path, ec).string();
    std::string why;
    const std::optional<std::string> text = read_whole_file(path, kMaxBytes, why);
    if (!text) {
        std::fprintf(stderr, "%s %s; das Gamepad hat die Vorgaben.\n", shown.c_str(), why.c_str());
        return default_pad_map();
    }
    std::vector<std::string> errors;
    PadMap map = read_pad_map(*text, errors);
    for (const std::string& error : errors)
        std::fprintf(stderr, "%s, %s; die Zeile bleibt unbeachtet.\n", shown.c_str(), error.c_str());
    return map;
}

// A direction starts at kStickPress and, once held, lasts while the deflection is at least
// kStickRelease, so a stick near the edge does not flicker. This holds for the same side only; the
// other side needs the full press.
int stick_direction(int before, int32_t value) {
    const int side = value < 0 ? -1 : 1;
    const int32_t deflection = value < 0 ? -value : value;
    if (deflection >= kStickPress) return side;
    if (before == side && deflection >= kStickRelease) return side;
    return 0;
}

std::string pad_help_text() {
    constexpr size_t kWidth = 78;
    std::string names;
    size_t line = 0;
    for (const std::string_view name : kButtonNames) {
        // The 1 is the space before each name. The first line runs up to DpUp and is then exactly
        // 78 wide; DpDown would make it 85 and starts the next.
        if (line + 1 + name.size() > kWidth) {
            names += "\n";
            line = 0;
        }
        names += " " + std::string(name);
        line += 1 + name.size();
    }
    return "Gamepad (im Fenster und im Browser; mehrere wirken wie eines):\n"
           "  Steuerkreuz, linker Stick  Cursortasten: gehen, runter legt den Schalter um,\n"
           "                             in Menüs auswählen (gehalten wiederholt)\n"
           "  A                          Strg (springen); in Menüs und Boxen Enter\n"
           "  B                          Alt (Stein werfen); in Menüs und Boxen Escape\n"
           "  X                          Alt (Stein werfen)\n"
           "  Y                          in Boxen \"*.lvl\" und Enter: alle Level zur Auswahl\n"
           "  Back, Start                Escape\n"
           "Die Datei pad.txt im Datenverzeichnis belegt Knöpfe um, je Zeile\n"
           "  KNOPF = WAS   oder   KNOPF = WAS IM SPIEL | WAS IN MENÜS UND BOXEN\n"
           "WAS ist ein Tastenname wie in Skripten (Return, Left Ctrl, Space, ...), ein Text\n"
           "in \"\" mit oder ohne Taste danach, oder nichts. Zeilen mit # am Anfang zählen\n"
           "nicht; eine falsche Zeile wird auf stderr genannt und übergangen. Knöpfe:\n" +
           names + "\n";
}

namespace detail {
namespace {

// The axes take 21 and 22, past the last button, so the stick and the D-pad can hold the same key
// as separate sources.
constexpr int kStickX = kPadButtonCount;
constexpr int kStickY = kPadButtonCount + 1;

bool is_direction(PadButton button) { return button >= PadButton::DpUp && button <= PadButton::DpRight; }

}  // namespace

PadKeys::PadKeys(KeyOutput key, TextOutput text, KeyRepeat repeat)
    : key_(std::move(key)), text_(std::move(text)), timing_(repeat) {}

void PadKeys::button(int pad, PadButton button, bool down, uint64_t now, bool awaited) {
    if (Byte(button) >= kPadButtonCount) return;
    const Source source{pad, int(button)};
    // A second down for a source that already holds a key is ignored; counted again, the key's
    // holders would never return to 0.
    if (down && held_.count(source) == 0) {
        press(source, button, now, awaited);
    } else if (!down) {
        release(source);
    }
}

// The stick's two axes as the D-pad's directions.
void PadKeys::stick(int pad, bool x, int32_t value, uint64_t now, bool awaited) {
    const Source source{pad, x ? kStickX : kStickY};
    int& direction = stick_[source];
    const int now_direction = stick_direction(direction, value);
    if (now_direction == direction) return;
    direction = now_direction;
    // The old direction goes up before the new one goes down, since a source has one place in
    // held_; from the centre there is nothing to release.
    release(source);
    if (now_direction == 0) return;
    const PadButton towards = x ? (now_direction < 0 ? PadButton::DpLeft : PadButton::DpRight)
                                : (now_direction < 0 ? PadButton::DpUp : PadButton::DpDown);
    press(source, towards, now, awaited);
}

void PadKeys::unplugged(int pad) {
    // release erases the entry and so invalidates the iterator, which is why the search starts
    // anew each time. Sources sort by pad first.
    for (auto at = held_.lower_bound({pad, 0}); at != held_.end() && at->first.first == pad;
         at = held_.lower_bound({pad, 0}))
        release(at->first);
    stick_.erase(Source{pad, kStickX});
    stick_.erase(Source{pad, kStickY});
}

void PadKeys::repeat(uint64_t now) {
    // Catches up after a late call: due at 100 with interval 30 and now 165, it sends repeats for
    // 100, 130 and 160 and is next due at 190. The interval must be above 0 for the loop to end.
    for (; repeating_ != Key::None && next_repeat_ <= now; next_repeat_ += timing_.interval)
        key_(repeating_, true, true);
}

std::optional<uint64_t> PadKeys::next_repeat() const {
    if (repeating_ == Key::None) return std::nullopt;
    return next_repeat_;
}

void PadKeys::release_all() {
    while (!held_.empty()) release(held_.begin()->first);
    // A stick still pushed over counts as centred from here, so its next event can press its
    // direction anew.
    stick_.clear();
}

const PadMap& PadKeys::map() {
    // Loaded once, at the first use; later changes to the file do not reach this object.
    if (!map_) map_ = load_pad_map();
    return *map_;
}

// What the button does where the program is: its text, then its key held
// until the source lets go (a direction's key repeating as long).
void PadKeys::press(const Source& source, PadButton button, uint64_t now, bool awaited) {
    const PadAction& action = map()[Byte(button)];
    const PadPress& what = awaited ? action.awaited : action.polled;
    if (!what.text.empty()) text_(what.text);
    if (what.key == Key::None) return;
    // The key itself is stored, so the release fits the press even if awaited has changed in
    // between.
    held_[source] = what.key;
    // With A held on two pads the count reaches 2, but the key goes down once.
    if (holders_[Byte(what.key)]++ == 0) key_(what.key, true, false);
    if (is_direction(button)) {
        repeating_ = what.key;
        next_repeat_ = now + timing_.delay;
    } else {
        repeating_ = Key::None;  // as on a keyboard: the key pressed last repeats
    }
}

void PadKeys::release(const Source& source) {
    const auto found = held_.find(source);
    if (found == held_.end()) return;
    const Key key = found->second;
    // source may refer to this entry's own key, as in release_all, so it must not be read after
    // the erase.
    held_.erase(found);
    // While another source holds the key it stays down, and a running repeat goes on.
    if (--holders_[Byte(key)] > 0) return;
    if (repeating_ == key) repeating_ = Key::None;
    key_(key, false, false);
}

}  // namespace detail
}  // namespace platform
