// A benchmark program's machine: headless, in a fresh temporary directory that
// is left and removed at the end, with the memory manager started.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "memory/vmm.h"
#include "platform/platform.h"

namespace bench {

class Machine {
public:
    explicit Machine(const std::string& name) {
        std::string dir = "/tmp/" + name + "_XXXXXX";
        if (!mkdtemp(dir.data())) return;
        dir_ = dir;
        std::filesystem::current_path(dir_);
        platform::Options options;
        options.headless = true;
        platform::init(options);
        VMM_Init();
    }
    ~Machine() {
        if (dir_.empty()) return;
        platform::shutdown();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(dir_);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    bool started() const { return !dir_.empty(); }

private:
    std::string dir_;
};

inline void RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace bench
