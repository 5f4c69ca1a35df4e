// The browser machine: the page's 320 x 200 canvas, its key, mouse and gamepad
// events, a WebAudio square wave. The program's loops block as elsewhere: the
// page gets its turn while they sleep (emscripten_sleep under Asyncify).
#include <emscripten.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/keymap.h"
#include "platform/pad.h"
#include "platform/present.h"

// The page side (files.js keeps the queue of events and draws).
// clang-format off
EM_JS(int, web_page_present, (), { return typeof document !== 'undefined' && !!Module.luma; });
EM_JS(void, web_attach, (const void* screen, const void* palette), {
    Module.luma.attach(screen, palette);
});
EM_JS(void, web_draw, (const void* rgba), { Module.luma.draw(rgba); });
EM_JS(void, web_show_canvas, (int on), { Module.luma.showCanvas(!!on); });
EM_JS(double, web_now, (), { return performance.now(); });
EM_JS(void, web_tone, (int hz), { Module.luma.tone(hz); });
EM_JS(void, web_capture_mouse, (int on), { Module.luma.captureMouse(!!on); });
EM_JS(int, web_take_event, (int* fields, char* code, int code_size), {
    const e = Module.luma.events.shift();
    if (!e) return 0;
    HEAP32[(fields >> 2) + 0] = e.a || 0;
    HEAP32[(fields >> 2) + 1] = e.b || 0;
    HEAP32[(fields >> 2) + 2] = e.flags || 0;
    stringToUTF8(e.text || "", code, code_size);
    return e.kind;
});
EM_JS(int, web_events_waiting, (), { return Module.luma.events.length; });
EM_JS(void, web_set_work, (int followed, int unsaved), { Module.luma.editing(!!followed, !!unsaved); });
EM_JS(void, web_pointer, (int x, int y), { Module.luma.pointer(x, y); });
EM_ASYNC_JS(void, web_wait_for_event, (unsigned ms), { await Module.luma.nextEvent(ms); });
// clang-format on

namespace platform::detail {
namespace {

constexpr uint64_t kInputWait = 500;  // ms at most that waiting for input blocks

// Event kinds and flags as files.js and pad.js queue them.
enum EventKind {
    kNone,
    kKeyDown,
    kKeyUp,
    kText,
    kMotion,
    kButtons,
    kFocusLost,
    kPadPlugged,
    kPadButton,
    kPadAxis,
    kPadGone
};
enum KeyFlag { kShift = 1, kNumLock = 2, kCtrl = 4, kRepeat = 8 };

struct Event {
    int kind = kNone;
    int a = 0, b = 0, flags = 0;
    std::string text;
};

// The buttons of the Gamepad API's standard mapping, by their index there;
// the triggers (6, 7), axes to SDL, press nothing.
constexpr std::optional<PadButton> kStandardButtons[] = {
    PadButton::A,
    PadButton::B,
    PadButton::X,
    PadButton::Y,
    PadButton::LeftShoulder,
    PadButton::RightShoulder,
    std::nullopt,
    std::nullopt,
    PadButton::Back,
    PadButton::Start,
    PadButton::LeftStick,
    PadButton::RightStick,
    PadButton::DpUp,
    PadButton::DpDown,
    PadButton::DpLeft,
    PadButton::DpRight,
    PadButton::Guide,
    PadButton::Touchpad,
};

class Web final : public Backend {
public:
    Web() { web_attach(screen(), palette()); }
    ~Web() override {
        web_tone(0);
        web_capture_mouse(0);
    }

    bool headless() const override { return false; }

    void mode_changed(Byte mode) override {
        web_show_canvas(mode == kModeGraphics);
        pacing_.repaint();
        if (mode == kModeGraphics) draw();
    }

    void present(bool force) override {
        if (pacing_.due(now(), force, screen(), palette())) draw();
    }

    bool wait_for_input(uint64_t deadline) override {
        tell_work();
        uint64_t end = std::min(ticks() + kInputWait, deadline);
        if (const std::optional<uint64_t> repeat = pads_.next_repeat()) end = std::min(end, *repeat);
        for (uint64_t t = ticks(); web_events_waiting() == 0 && t < end; t = ticks()) {
            web_wait_for_event(unsigned(pacing_.until_held(end - t, now())));
            show_pending_frame();
        }
        take_events();
        return true;
    }

    void wait_until(uint64_t deadline, bool take_input) override {
        tell_work();
        for (uint64_t t = ticks(); t < deadline; t = ticks()) {
            sleep(pacing_.until_held(deadline - t, now()));
            show_pending_frame();
        }
        if (take_input) take_events();
    }

    uint64_t ticks() override { return now() - start_; }

    void tone(Word hz) override { web_tone(hz); }

    void capture_mouse(bool on) override {
        if (on == captured_) return;
        captured_ = on;
        web_capture_mouse(on);
    }

    void pointer_drawn(int x, int y) override { web_pointer(x, y); }

private:
    static uint64_t now() { return uint64_t(web_now()); }

    // Gives the page its turn; a wait of 0 still lets its events in.
    static void sleep(uint64_t ms) { emscripten_sleep(unsigned(ms)); }

    // The page shows the editor's keys while it runs, and asks before it is left
    // while the program holds unsaved work.
    void tell_work() {
        const bool followed = work_followed(), unsaved = unsaved_work();
        if (followed == followed_ && unsaved == unsaved_) return;
        followed_ = followed;
        unsaved_ = unsaved;
        web_set_work(followed, unsaved);
    }

    void show_pending_frame() {
        if (pacing_.held_due(now())) draw();
    }

    void draw() {
        if (!pacing_.take(screen(), palette(), now())) return;
        build_argb_lut(palette(), lut_);
        for (uint32_t& colour : lut_) colour = canvas_order(colour);
        screen_to_argb(screen(), lut_, rgba_, kScreenWidth);
        web_draw(rgba_);
    }

    // ARGB to the canvas' bytes R, G, B, A (a little-endian word ABGR).
    static uint32_t canvas_order(uint32_t argb) {
        return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
    }

    static Event next_event() {
        Event e;
        int fields[3] = {};
        char text[32] = {};
        e.kind = web_take_event(fields, text, sizeof text);
        e.a = fields[0];
        e.b = fields[1];
        e.flags = fields[2];
        e.text = text;
        return e;
    }

    void take_events() {
        for (Event e = next_event(); e.kind != kNone; e = next_event()) handle(e);
        pads_.repeat(ticks());
    }

    void handle(const Event& e) {
        if (replaying() && is_input(e.kind)) {
            if (e.kind != kKeyDown) return;
            const Key key = key_for_code(e.text);
            if (key == Key::Escape && (e.flags & kShift) != 0) end_replay();
            if (key != Key::F12) return;
        }
        switch (e.kind) {
            case kKeyDown: key_down(key_for_code(e.text), e.flags, char32_t(e.a)); break;
            case kKeyUp: key_up(key_for_code(e.text)); break;
            case kText: deliver_chars(utf8_to_cp437(e.text)); break;
            case kMotion:
                if (captured_) deliver_mouse_motion(e.a, e.b);
                break;
            case kButtons: deliver_mouse_buttons(e.a); break;
            case kPadPlugged: pads_.plugged(); break;
            case kPadButton: pad_button(e.a, e.b, e.flags != 0); break;
            case kPadAxis:
                if (e.b < 2) pads_.stick(e.a, e.b == 0, e.flags, ticks(), awaiting_character());
                break;
            case kPadGone: pads_.unplugged(e.a); break;
            case kFocusLost:
                pads_.release_all();
                capture_mouse(false);
                if (!replaying()) deliver_mouse_buttons(0);
                break;
            default: break;
        }
    }

    // What a replay passes over (pads coming and going are not).
    static bool is_input(int kind) { return kind != kFocusLost && kind != kPadPlugged && kind != kPadGone; }

    void pad_button(int pad, int index, bool down) {
        if (index < 0 || size_t(index) >= std::size(kStandardButtons) || !kStandardButtons[index]) return;
        pads_.button(pad, *kStandardButtons[index], down, ticks(), awaiting_character());
    }

    // A pad's key types what the key does, as no text event comes with it.
    static void pad_key(Key key, bool down, bool repeat) {
        if (down) {
            key_down(key, repeat ? kRepeat : 0, 0, true);
        } else {
            key_up(key);
        }
    }

    // F11 (fullscreen) is the page's own; F12 takes a screenshot. The layout's
    // symbol on the key is a character's code point, 0 for a key that types none;
    // printable: the key types its character (no text event does).
    static void key_down(Key key, int flags, char32_t layout_symbol, bool printable = false) {
        if (key == Key::F12) {
            if ((flags & kRepeat) == 0) take_screenshot();
            return;
        }
        const KeyState state{(flags & kShift) != 0, (flags & kNumLock) != 0, (flags & kCtrl) != 0};
        deliver_key_bytes(make_bytes(key));
        deliver_chars(key_chars(key, state, printable, layout_symbol));
    }

    static void key_up(Key key) {
        if (key != Key::F12) deliver_key_bytes(break_bytes(key));
    }

    uint32_t lut_[256] = {};
    uint32_t rgba_[kScreenBytes] = {};
    uint64_t start_ = now();
    FramePacing pacing_;
    PadKeys pads_{pad_key, deliver_chars, KeyRepeat{}};
    bool captured_ = false;
    bool followed_ = false;
    bool unsaved_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_web(const Options&) {
    if (!web_page_present()) return nullptr;
    return std::make_unique<Web>();
}

}  // namespace platform::detail
