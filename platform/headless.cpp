// The headless machine: screen in memory, input from a script, virtual time.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/script.h"

namespace platform::detail {
namespace {

class Headless final : public Backend {
public:
    explicit Headless(const Options& options) {
        if (!options.script.empty()) script_.append(read_script(options.script));
        if (!options.script_text.empty()) script_.append(options.script_text);
    }

    bool headless() const override { return true; }
    void mode_changed(Byte) override {}
    void present(bool) override {}
    void pump() override { script_.deliver_until(clock_, clock_); }

    bool wait_for_input() override {
        const std::optional<uint64_t> next = script_.next_moment();
        if (!next) return false;
        script_.deliver_until(std::max(clock_, *next), clock_);
        return true;
    }

    // A poll takes a moment: a program polling in a loop reaches the next line,
    // one polling once a frame keeps its pace.
    void poll_idle() override { wait_until(clock_ + 1); }

    void wait_until(uint64_t deadline) override {
        script_.deliver_until(deadline, clock_);
        clock_ = std::max(clock_, deadline);
    }

    uint64_t ticks() override { return clock_; }
    void tone(Word) override {}
    void capture_mouse(bool) override {}
    bool script_finished() const override { return script_.finished(); }
    void script_append(const std::string& text) override { script_.append(text); }

private:
    static std::string read_script(const std::string& path) {
        std::ifstream in(path);
        if (!in) throw std::invalid_argument("Skriptdatei nicht lesbar: " + path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    Script script_;
    uint64_t clock_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_headless(const Options& options) {
    return std::make_unique<Headless>(options);
}

}  // namespace platform::detail
