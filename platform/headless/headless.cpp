// The headless machine: the screen in memory, no window input; the virtual
// clock and the script's lines are the machine's own.
#include "platform/backend.h"

namespace platform::detail {
namespace {

class Headless final : public Backend {
public:
    bool headless() const override { return true; }
    void mode_changed(Byte) override {}
    void present(bool) override {}
    bool wait_for_input(uint64_t) override { return false; }
    void wait_until(uint64_t, bool) override {}
    uint64_t ticks() override { return 0; }
    void tone(Word) override {}
    void capture_mouse(bool) override {}
};

}  // namespace

std::unique_ptr<Backend> make_headless() { return std::make_unique<Headless>(); }

}  // namespace platform::detail
