// Input scripts of any text: read into a timeline, then delivered to a
// program that reads characters, polls keys, the mouse, the timer and the
// clock until the script's end asks it to quit.
#include <stdexcept>
#include <string>

#include "fuzz/asset_fuzz_support.h"

namespace {

constexpr int kMostSteps = 4096;

// "shot" lines write files where they say: left out, as comments.
std::string WithoutShots(const std::string& text) {
    std::string kept;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        const size_t verb = line.find_first_not_of(" \t\r\v\f");
        if (verb != std::string::npos && line.compare(verb, 4, "shot") == 0) line.insert(0, "#");
        kept += line + '\n';
        at = end + 1;
    }
    return kept;
}

// One way of waiting for input or time, chosen by the step.
void Step(int n) {
    Integer x = 0, y = 0, buttons = 0;
    switch (n % 6) {
        case 0: platform::read_key(); break;
        case 1: platform::key_pressed(); break;
        case 2: platform::mouse_read(x, y, buttons); break;
        case 3:
            platform::timer_set(30);
            platform::timer_done();
            break;
        case 4: platform::now(); break;
        default: platform::delay(5); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DataDir();
    platform::Options o;
    o.headless = true;
    platform::init(o);
    try {
        platform::script_append(WithoutShots(std::string(reinterpret_cast<const char*>(data), size)));
        for (int n = 0; n < kMostSteps; ++n) Step(n);
    } catch (const std::invalid_argument&) {
    } catch (const platform::QuitRequest&) {
    }
    platform::shutdown();
    return 0;
}
