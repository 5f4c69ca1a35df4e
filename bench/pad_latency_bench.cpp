// Input latency in the window, pad against keys in the same run: the time
// from a controller's A to the window's pixels changing, as the X server
// shows them, and the same for Return (the anchor), which A is in a menu.
// A menu-like program runs on the main thread: every Enter it reads fills
// the screen with the other colour. The benchmarks run on a second thread
// with their own X connection: they send Return to the window through the
// X server, set a virtual controller's button (the window finds it at its
// next poll, as a real pad's), and read the window's centre pixel with
// XGetImage until it changes. A controller is plugged in for both, as when
// a player has one. Needs an X display (scripts/bench.sh starts Xvfb).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_drive.h"
// After the machine's headers: Xlib's macros (None, ...) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTitle[] = "pad_latency_bench";
constexpr int kPresses = 60;
constexpr auto kGiveUp = std::chrono::seconds(2);
constexpr Byte kColours[2] = {1, 15};

platform::drive::VirtualPad* pad = nullptr;
std::atomic<bool> done{false};
std::atomic<bool> failed{false};

// The window as the X server shows it, on a connection of this thread.
class XWindow {
public:
    XWindow() : display_(XOpenDisplay(nullptr)) {
        if (!display_) throw std::runtime_error("keine X-Anzeige");
        for (int tries = 0; tries < 200 && !window_; ++tries) {
            window_ = find(DefaultRootWindow(display_));
            if (!window_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!window_) throw std::runtime_error("kein Fenster " + std::string(kTitle));
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~XWindow() { XCloseDisplay(display_); }
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    unsigned long centre_pixel() {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window_, &attributes);
        XImage* image =
            XGetImage(display_, window_, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

    // Return going down or up, sent to the window through the X server.
    void key(bool down) {
        XKeyEvent event{};
        event.type = down ? KeyPress : KeyRelease;
        event.display = display_;
        event.window = window_;
        event.root = DefaultRootWindow(display_);
        event.time = CurrentTime;
        event.same_screen = True;
        event.keycode = XKeysymToKeycode(display_, XK_Return);
        XSendEvent(display_, window_, True, down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
        XFlush(display_);
    }

private:
    // The window titled kTitle at or below window.
    Window find(Window window) {
        char* name = nullptr;
        const bool titled = XFetchName(display_, window, &name) && name && std::strcmp(name, kTitle) == 0;
        if (name) XFree(name);
        if (titled) return window;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) found = find(children[i]);
        if (children) XFree(children);
        return found;
    }

    Display* display_;
    Window window_ = 0;
};

XWindow* shown = nullptr;

double Percentile(std::vector<double> ms, double p) {
    std::sort(ms.begin(), ms.end());
    return ms[size_t(p * double(ms.size() - 1) + 0.5)];
}

// Presses, each timed from the control going down to the window's centre
// pixel changing; the control goes up and the next press comes after a
// pause of 20 to 40 ms, so that presses do not keep step with the window's polls.
void TimePresses(benchmark::State& state, const std::function<void(bool)>& control) {
    std::mt19937 random(1);
    std::vector<double> ms;
    for (auto _ : state) {
        const unsigned long before = shown->centre_pixel();
        const Clock::time_point pressed = Clock::now();
        control(true);
        Clock::time_point now;
        bool changed = false;
        do {  // the time the read that sees the change ends
            changed = shown->centre_pixel() != before;
            now = Clock::now();
        } while (!changed && now - pressed < kGiveUp);
        if (!changed) {
            state.SkipWithError("the window did not change");
            break;
        }
        const std::chrono::duration<double> took = now - pressed;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
        control(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 21));
    }
    if (ms.empty()) return;
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p10_ms"] = Percentile(ms, 0.1);
    state.counters["p90_ms"] = Percentile(ms, 0.9);
    state.counters["max_ms"] = Percentile(ms, 1.0);
}

void BM_ReturnKeyToPixels(benchmark::State& state) {
    TimePresses(state, [](bool down) { shown->key(down); });
}
BENCHMARK(BM_ReturnKeyToPixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPresses);

void BM_PadButtonToPixels(benchmark::State& state) {
    TimePresses(state, [](bool down) { pad->set_state(platform::PadButton::A, down); });
}
BENCHMARK(BM_PadButtonToPixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPresses);

// The benchmarks on this thread, then the menu woken to end.
void Measure() {
    try {
        XWindow window;
        shown = &window;
        benchmark::RunSpecifiedBenchmarks();
        shown = nullptr;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "pad_latency_bench: %s\n", e.what());
        failed = true;
    }
    done = true;
    platform::drive::key(platform::Key::Return, true);
}

// Every Enter read fills the screen with the other colour; it is shown when
// the menu waits for the next key.
void Menu() {
    for (int colour = 0; !done;) {
        if (platform::read_key() != platform::kCharEnter) continue;
        colour = 1 - colour;
        std::memset(platform::screen(), kColours[colour], platform::kScreenBytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fputs("pad_latency_bench: braucht eine X-Anzeige (DISPLAY), etwa Xvfb\n", stderr);
        return 2;
    }
    platform::Options options;
    options.title = kTitle;
    options.scale = 1;
    options.console = false;
    try {
        platform::init(options);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "pad_latency_bench: %s\n", e.what());
        return 1;
    }
    platform::set_video_mode(platform::kModeGraphics);
    int code = 0;
    {
        platform::drive::VirtualPad plugged;
        pad = &plugged;
        platform::delay(1);  // the window takes the controller
        std::thread measuring(Measure);
        Menu();
        measuring.join();
        code = plugged.plugged() && !failed ? 0 : 1;
    }
    platform::shutdown();
    benchmark::Shutdown();
    return code;
}
