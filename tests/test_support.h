// Shared test helpers: a headless machine in a fresh temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace test {

// A fresh, empty temporary directory that becomes the current directory; the
// previous one is restored and the directory removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// Headless platform with the given heap budget, started in a TempDir.
class Headless : public ::testing::Test {
protected:
    explicit Headless(int32_t heap = 16 * 1024 * 1024) : heap_(heap) {}
    void SetUp() override;
    void TearDown() override;
    std::string dir() const { return tmp_->path(); }

private:
    int32_t heap_;
    TempDir* tmp_ = nullptr;
};

std::vector<Byte> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<Byte>& bytes);

}  // namespace test
