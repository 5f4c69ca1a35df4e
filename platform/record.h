// Recording a run: every input the program takes, written as an input script
// line at the moment of the virtual clock it was taken, as the run goes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::detail {

class Recorder {
public:
    // Creates the file and writes its head: the program, its own arguments, the
    // heap budget, the window options. False with the reason on stderr.
    bool open(const std::string& path, const std::string& program, const std::vector<std::string>& args,
              const Options& options, bool window);
    bool active() const { return file_ != nullptr; }
    // A write failed: the recording ended there (said on stderr).
    bool failed() const { return failed_; }

    void key_bytes(uint64_t at, const std::string& bytes);
    void chars(uint64_t at, const std::string& cp437);
    void mouse_motion(uint64_t at, int dx, int dy);
    void mouse_buttons(uint64_t at, int bits);
    void clock(uint64_t at, const DateTime& t);
    // A screenshot the window took (F12): the replay takes it at the same moment.
    void shot(uint64_t at, const std::string& name);
    // The run's last moment and how it ended; a run that was asked to quit
    // (window closed, Ctrl+C, a script's quit) ends with `quit`.
    void close(uint64_t at, const std::string& how, bool quit);

private:
    void line(uint64_t at, const std::string& text);
    void write(const std::string& text);

    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string path_;
    uint64_t last_ = 0;
    bool failed_ = false;
    bool extended_ = false;  // the next character is the code of an extended key
};

}  // namespace platform::detail
