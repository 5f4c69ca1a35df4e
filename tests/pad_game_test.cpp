// tak_jr played with a virtual controller alone, on the window's backend:
// the program's own body and main loop run through platform::run; a
// timeline of pad moves runs in its waits as the machine's timed procedure.
// Each step waits for what it needs to see (a still screen where the
// program waits for a button, the game, a coin), then moves the pad.
// SDL's dummy video driver unless SDL_VIDEODRIVER names another (make window
// runs it in a real X window).
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/tak_main.h"
#include "level/level_lists.h"
#include "platform/sdl/sdl_drive.h"
#include "tests/test_support.h"
#include "ui/tak_menu.h"

namespace {

using platform::PadButton;
using platform::drive::VirtualPad;

constexpr uint64_t kTick = 10;         // ms between the timeline's looks
constexpr uint64_t kStill = 250;       // a screen unchanged this long waits for a button
constexpr uint64_t kTap = 60;          // a button held for a tap
constexpr uint64_t kPatience = 15000;  // ms a step waits before it fails

// The GELD field of the game's monitor: five digits at (58, 178).
constexpr int kGeldX = 58, kGeldY = 178, kGeldWidth = 5 * 9;

using Screen = std::vector<Byte>;
Screen Shown() { return Screen(platform::screen(), platform::screen() + platform::kScreenBytes); }

struct Box {
    int x0 = platform::kScreenWidth, y0 = platform::kScreenHeight, x1 = -1, y1 = -1;
};

// The pixels inside box of a screen.
Screen Cut(const Screen& screen, const Box& box) {
    Screen cut;
    for (int y = box.y0; y <= box.y1; ++y)
        cut.insert(cut.end(), screen.begin() + y * platform::kScreenWidth + box.x0,
                   screen.begin() + y * platform::kScreenWidth + box.x1 + 1);
    return cut;
}

// What is drawn on a black screen.
Box Drawn(const Screen& screen) {
    Box box;
    for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x)
            if (screen[y * platform::kScreenWidth + x] != 0) {
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
            }
    return box;
}

const Box kGeld{kGeldX, kGeldY, kGeldX + kGeldWidth - 1, kGeldY + ScoreDigitDY - 1};

// A step: once ready() holds, act(); what names it when it never does.
struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// The pad's moves and what they wait for, run from the machine's waits.
class Timeline {
public:
    // The timeline the program's body starts (one at a time).
    explicit Timeline(std::vector<Step> steps) : steps_(std::move(steps)) { running_ = this; }

    // Starts the first step of the timeline; the pad is plugged in until the
    // program ends.
    static void start(VirtualPad& pad) {
        Timeline& t = *running_;
        t.pad_ = &pad;
        t.since_ = now();
        arm();
    }
    ~Timeline() {
        platform::set_timed_procedure(nullptr, 0);
        running_ = nullptr;
    }

    // The step that never came, "" when all did.
    std::string stuck() const { return next_ < steps_.size() ? steps_[next_].what : ""; }
    bool still() {
        const Screen shown = Shown();
        if (shown != last_) {
            last_ = shown;
            changed_ = now();
        }
        return now() - std::max(changed_, since_) >= kStill;
    }
    // ms since the last step acted.
    uint64_t since() const { return now() - since_; }
    VirtualPad& pad() { return *pad_; }

private:
    static uint64_t now() { return platform::ticks_ms(); }
    static void arm() { platform::set_timed_procedure(Look, now() + kTick); }

    static void Look() {
        Timeline& t = *running_;
        if (t.next_ >= t.steps_.size()) return;
        Step& step = t.steps_[t.next_];
        if (step.ready()) {
            step.act();
            ++t.next_;
            t.since_ = now();
        } else if (t.since() > kPatience) {
            platform::request_quit();
            return;
        }
        arm();
    }

    static inline Timeline* running_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    VirtualPad* pad_ = nullptr;
    uint64_t since_ = 0, changed_ = 0;
    Screen last_;
};

// The program's body with the pad plugged in and the timeline started.
int PlayedByPad(const std::vector<std::string>& args) {
    VirtualPad pad;
    if (!pad.plugged()) return 99;
    Timeline::start(pad);
    return TakJR(args);
}

class PadGame : public ::testing::Test {
protected:
    void SetUp() override {
        // A window in memory unless a driver is named. It never has the
        // focus a player's window has, which SDL wants for pad events.
        if (setenv("SDL_VIDEODRIVER", "dummy", 0) == 0 && std::string(std::getenv("SDL_VIDEODRIVER")) == "dummy")
            setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }

    // Taps button: down, and up kTap later.
    std::vector<Step> Tap(const std::string& what, PadButton button, std::function<bool()> ready) {
        return {
            {what, std::move(ready), [this, button] { Button(button, true); }},
            {what + " (up)", [this] { return timeline_->since() >= kTap; }, [this, button] { Button(button, false); }}};
    }
    // A tap once the program waits for a button.
    std::vector<Step> TapWhenStill(const std::string& what, PadButton button) {
        return Tap(what, button, [this] { return timeline_->still(); });
    }
    void Button(PadButton button, bool down) { EXPECT_TRUE(timeline_->pad().button(button, down)); }

    std::optional<Timeline> timeline_;
};

TEST_F(PadGame, PlaysDemoFromTheStartMenuToACoinAndBack) {
    test::UserDataDir home;  // the shipped set behind an empty data directory
    Box menu_box;
    Screen menu, geld_before;
    std::vector<Step> steps;
    const auto add = [&](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add({{"the start menu", [&] { return timeline_->still() && Drawn(Shown()).x1 >= 0; },
          [&] {
              menu = Shown();
              menu_box = Drawn(menu);
          }}});
    for (int i = 0; i < 4; ++i) add(TapWhenStill("Down to \"TESTEN\"", PadButton::DpDown));
    add(TapWhenStill("A on \"TESTEN\"", PadButton::A));
    add(TapWhenStill("Y in the name box: *.lvl", PadButton::Y));
    add(TapWhenStill("Down in the chooser", PadButton::DpDown));
    add(TapWhenStill("A on demo.lvl", PadButton::A));
    add({{"the game of demo.lvl", [] { return Held && Level && Level->Name == "demo.lvl"; },
          [&] {
              geld_before = Cut(Shown(), kGeld);
              Button(PadButton::DpRight, true);
          }},
         {"a coin taken while right is held", [] { return Held && Held->Punkte1 > 0; },
          [&] { Button(PadButton::DpRight, false); }},
         {"GELD counting on the screen", [&] { return Cut(Shown(), kGeld) != geld_before; }, [] {}}});
    add(Tap("Start in the game", PadButton::Start, [] { return true; }));
    add({{"\"HAUPTMENUE\" back", [&] { return timeline_->still() && Cut(Shown(), menu_box) == Cut(menu, menu_box); },
          [] {}}});
    add(TapWhenStill("Up to \"ENDE\"", PadButton::DpUp));
    // The program ends with A held.
    add({{"A on \"ENDE\"", [&] { return timeline_->still(); }, [&] { Button(PadButton::A, true); }}});
    timeline_.emplace(std::move(steps));

    char name[] = "tak_jr";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    const int code = platform::run(1, argv, TakJR_Program(), PlayedByPad);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(timeline_->stuck(), "");
    EXPECT_EQ(code, 0);
    const std::string log = test::read_text("logbuch.dat");
    EXPECT_NE(log.find("Fertig gespielt."), std::string::npos) << log;
}

}  // namespace
