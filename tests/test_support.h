// Shared test helpers: a headless machine in a fresh temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <optional>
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

// Sets an environment variable (nullopt: unsets it) for the life of the object.
class Env {
public:
    Env(const char* name, const std::optional<std::string>& value);
    ~Env();
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    void set(const std::optional<std::string>& value);
    const char* name_;
    std::optional<std::string> old_;
};

// A user's data directory of its own, the current directory: XDG_DATA_HOME
// names a fresh temporary directory, and its luma_dat is made. A program
// started here without the data files reads its data from the shipped set and
// writes here, never into the real home.
class UserDataDir {
public:
    UserDataDir();
    const std::string& path() const { return path_; }
    std::string xdg() const { return tmp_.path(); }

private:
    TempDir tmp_;
    Env xdg_;
    std::string path_;
};

// An environment setting for a command line: XDG_DATA_HOME in the current
// directory, where a program that falls back to its home directory (the
// current one not writable) makes it instead of in the real home.
std::string HomeHere();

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
// The file as text (empty when it cannot be read).
std::string read_text(const std::string& path);
// Bytes as two-digit hex numbers between blanks ("E0 48").
std::string hex(const std::string& bytes);
void write_file(const std::string& path, const std::vector<Byte>& bytes);
// Every file and directory below dir by path, with the size and a hash of
// its bytes ("" for a directory); the tests' out.txt and err.txt left out.
std::map<std::string, std::string> tree(const std::string& dir = ".");
// The temporary files below dir, by path.
std::vector<std::string> temporary_files(const std::string& dir = ".");

}  // namespace test
