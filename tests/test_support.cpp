/*
 * Implements the set-up and clean-up that the tests share, plus helpers for reading, writing and
 * comparing files. The current directory and the environment belong to the whole process, so the
 * objects that change them save the old value and put it back, and nested ones must end in reverse
 * order.
 */
#include "tests/test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace test {

TempDir::TempDir() {
    // mkdtemp writes the final name into this buffer, so it must be a writable array.
    char pattern[] = "/tmp/luma_test_XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::filesystem::current_path(previous_);
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Env::Env(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied before set changes it; if there was none, old_ stays empty and the
    // destructor unsets the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
}

Env::~Env() { set(old_); }

void Env::set(const std::optional<std::string>& value) {
    if (value)
        setenv(name_, value->c_str(), 1);
    else
        unsetenv(name_);
}

// Members are built in declaration order, so tmp_ exists before xdg_ and path_ use its path.
UserDataDir::UserDataDir() : xdg_("XDG_DATA_HOME", tmp_.path()), path_(tmp_.path() + "/luma_dat") {
    std::filesystem::create_directory(path_);
    std::filesystem::current_path(path_);
}

std::string HomeHere() { return "XDG_DATA_HOME='" + std::filesystem::current_path().string() + "/share' "; }

void Headless::SetUp() {
    // The directory comes first, so the platform starts inside it; TearDown goes the other way
    // round.
    tmp_ = new TempDir();
    platform::Options o;
    o.headless = true;
    o.heap = heap_;
    platform::init(o);
}

void Headless::TearDown() {
    platform::shutdown();
    delete tmp_;
    tmp_ = nullptr;
}

std::vector<Byte> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, as an empty file does.
    return std::vector<Byte>(std::istreambuf_iterator<char>(in), {});
}

std::string read_text(const std::string& path) {
    const std::vector<Byte> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_file(const std::string& path, const std::vector<Byte>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (const char b : bytes) {
        // The cast to Byte keeps a negative char at two digits: E0, not FFFFFFE0.
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", unsigned(Byte(b)));
        out += buf;
    }
    return out;
}

std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string path = entry.path().lexically_relative(dir).string();
        // Paths are relative to dir, so a sub/out.txt is still listed.
        if (path == "out.txt" || path == "err.txt") continue;
        const std::string bytes = entry.is_regular_file() ? read_text(entry.path().string()) : "";
        files[path] = entry.is_regular_file()
                          ? std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes))
                          : "";
    }
    return files;
}

std::vector<std::string> temporary_files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& [path, bytes] : tree(dir))
        if (platform::is_temporary_name(std::filesystem::path(path).filename().string())) names.push_back(path);
    return names;
}

}  // namespace test
