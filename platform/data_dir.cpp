#include "platform/data_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

const std::string kDataDirName = "luma_dat";
constexpr int kPathNotFound = 3;

// The directory run() changed to, until say_data_dir() names it.
std::string entered_dir;

std::string current_dir() {
    std::error_code ec;
    return fs::current_path(ec).string();
}

bool holds(const std::string& dir, const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(resolve_path((fs::path(dir) / file).string()), ec);
}

std::string file_list(const std::vector<std::string>& files) {
    std::string list;
    for (size_t i = 0; i < files.size(); ++i)
        list += (i == 0 ? "" : i + 1 == files.size() ? " und " : ", ") + files[i];
    return list;
}

std::string no_data_text(const std::string& program, const std::vector<std::string>& files,
                         const std::vector<std::string>& places) {
    std::string text = program + ": " + file_list(files) + " nicht gefunden. Gesucht in:\n";
    for (size_t i = 0; i < places.size(); ++i)
        text += "  " + places[i] + (i == 0 ? " (aktuelles Verzeichnis)" : "") + "\n";
    return text +
           "Den Datensatz erzeugt \"make run\" im Projektverzeichnis (nach build/data)\n"
           "oder \"build/mkdata VERZEICHNIS\".\n";
}

}  // namespace

std::string fixed_data_dir() {
    const char* dir = std::getenv("LUMA_DATA");
    if (dir != nullptr && dir[0] != '\0') return fs::absolute(dir).lexically_normal().string();
    return LUMA_FIXED_DATA_DIR;
}

std::string home_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + kDataDirName;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/" + kDataDirName;
}

std::vector<std::string> data_places(const std::string& fixed_dir) {
    return {current_dir(), fixed_dir, home_data_dir()};
}

std::optional<std::string> find_data_dir(const std::vector<std::string>& places,
                                         const std::vector<std::string>& files) {
    for (const std::string& place : places) {
        bool all = true;
        for (const std::string& file : files) all = all && holds(place, file);
        if (all) return place;
    }
    return std::nullopt;
}

std::string data_order_text(const std::vector<std::string>& files) {
    return "Datenverzeichnis: das erste, das " + file_list(files) +
           " enthält; das Programm arbeitet darin.\n"
           "  1. das aktuelle Verzeichnis\n"
           "  2. " + fixed_data_dir() + " (beim Bauen festgelegt; $LUMA_DATA ersetzt es)\n"
           "  3. " + home_data_dir() + " ($XDG_DATA_HOME/luma_dat)\n";
}

std::optional<std::string> locate_data_dir(const std::string& program,
                                           const std::vector<std::string>& files) {
    const std::vector<std::string> places = data_places(fixed_data_dir());
    const std::optional<std::string> dir = find_data_dir(places, files);
    if (!dir) std::fputs(no_data_text(program, files, places).c_str(), stderr);
    return dir;
}

void enter_data_dir(const std::string& dir) {
    entered_dir.clear();
    if (dir == current_dir()) return;
    std::error_code ec;
    fs::current_path(dir, ec);
    if (ec) run_error(kPathNotFound, dir);
    entered_dir = dir;
}

void say_data_dir() {
    if (entered_dir.empty()) return;
    std::printf("Datenverzeichnis: %s\n", entered_dir.c_str());
    std::fflush(stdout);
    entered_dir.clear();
}

}  // namespace platform
