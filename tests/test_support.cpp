#include "tests/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test {

TempDir::TempDir() {
    char pattern[] = "/tmp/luma_test_XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void Headless::SetUp() {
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
    return std::vector<Byte>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<Byte>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace test
