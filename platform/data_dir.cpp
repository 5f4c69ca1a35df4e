/*
 * Chooses the directories a program reads its data from and writes to, and manages the private
 * folder of a run. locate_data_dirs pairs a user directory with the shipped one, requires each
 * file in at least one of them and creates the user directory; enter_data_dirs then changes into
 * it and keeps the pair until say_data_dir prints it. locate_data_dir instead looks for a single
 * place with the whole set. Run folders carry the process id in their name, by which a later run
 * recognises those left behind. A failed search is explained on stderr and returned as an empty
 * optional.
 */
#include "platform/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

const std::string kDataDirName = "luma_dat";
constexpr int kPathNotFound = 3;

// The directories run() entered, until say_data_dir() names them.
std::optional<DataDirs> entered;

// What brings a missing shipped data set back.
#ifdef LUMA_INSTALLED
constexpr const char* kRemedy =
    "Der mitgelieferte Datensatz gehört zur Installation; eine neue Installation bringt ihn zurück.\n";
#else
constexpr const char* kRemedy =
    "Den Datensatz erzeugt \"make run\" im Projektverzeichnis (nach build/data)\n"
    "oder \"build/mkdata VERZEICHNIS\".\n";
#endif

std::string current_dir() {
    // With an error code the call does not throw; if the current directory cannot be determined,
    // the result is an empty string.
    std::error_code ec;
    return fs::current_path(ec).string();
}

bool holds(const std::string& dir, const std::string& file) {
    std::error_code ec;
    // A directory of that name does not count, and a file system error reads as not found.
    return fs::is_regular_file(resolve_path((fs::path(dir) / file).string()), ec);
}

std::string file_list(const std::vector<std::string>& files) {
    std::string list;
    // The last name is joined by "und", the others by commas: "a", "a und b", "a, b und c".
    for (size_t i = 0; i < files.size(); ++i) list += (i == 0 ? "" : i + 1 == files.size() ? " und " : ", ") + files[i];
    return list;
}

bool holds_all(const std::string& dir, const std::vector<std::string>& files) {
    return std::all_of(files.begin(), files.end(), [&](const std::string& file) { return holds(dir, file); });
}

bool writable(const std::string& dir) { return access(dir.c_str(), W_OK) == 0; }

bool same_dir(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the file system objects, not the spelling, so a symbolic link to the directory
    // counts as the same. An error, such as a missing directory, gives false.
    return fs::equivalent(a, b, ec);
}

std::string no_data_text(const std::string& program, const std::vector<std::string>& files,
                         const std::vector<std::string>& places) {
    std::string text = program + ": " + file_list(files) + " nicht gefunden. Gesucht in:\n";
    for (size_t i = 0; i < places.size(); ++i)
        text += "  " + places[i] + (i == 0 ? " (aktuelles Verzeichnis)" : "") + "\n";
    return text + kRemedy;
}

// Makes dir with its missing parents; says on stderr when that fails.
bool made(const std::string& program, const std::string& dir) {
    // Empty is what home_data_dir returns when it finds no usable home.
    if (dir.empty()) {
        std::fprintf(stderr, "%s: kein Datenverzeichnis: weder $XDG_DATA_HOME noch ein Heimatverzeichnis ist bekannt.\n",
                     program.c_str());
        return false;
    }
    if (make_directories(dir)) return true;
    std::fprintf(stderr, "%s: das Datenverzeichnis %s lässt sich nicht anlegen (%s).\n", program.c_str(), dir.c_str(),
                 error_meaning(dos_error_code()));
    return false;
}

const std::string kRunDirStem = "luma-";

// The run that made a folder of make_run_dir()'s, by its name ("luma-PID-XXXXXX"); 0 for another name.
pid_t run_dir_owner(const std::string& name) {
    const size_t dash = name.find('-', kRunDirStem.size());
    // For "luma-4711-aB3xYz" the second dash is at 9 and the length is 16, the dash plus seven. At
    // most nine digits are accepted, so the number fits a 32-bit pid_t.
    if (name.compare(0, kRunDirStem.size(), kRunDirStem) != 0 || dash == std::string::npos ||
        name.size() != dash + 7 || dash - kRunDirStem.size() > 9)
        return 0;
    const std::string pid = name.substr(kRunDirStem.size(), dash - kRunDirStem.size());
    return all_digits(pid) ? pid_t(std::stol(pid)) : 0;
}

// The folders of this user's runs that have ended (killed, so they could not
// remove them), with the swap files in them; a folder holding anything else stays.
void clear_ended_run_dirs(const std::string& base) {
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        const pid_t owner = run_dir_owner(it->path().filename().string());
        struct stat st {};
        // lstat does not follow a symbolic link, so a link bearing such a name is passed over, as
        // are folders of other users. If the process id is in use again, the folder simply stays
        // for now.
        if (owner <= 0 || still_running(owner) || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != getuid())
            continue;
        // Has its own error code, because the outer loop stops as soon as ec is set; one
        // unreadable folder must not end the sweep.
        std::error_code inner;
        for (fs::directory_iterator file(path, inner), last; !inner && file != last; file.increment(inner)) {
            const std::string name = file->path().filename().string();
            // Matches the names the memory manager gives its swap files, a handle number and the
            // suffix, such as "17.vmm".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vmm") == 0 &&
                all_digits(name.substr(0, name.size() - 4)))
                unlink(file->path().c_str());
        }
        // rmdir refuses a directory that is not empty, which is what keeps a folder with other
        // files.
        rmdir(path.c_str());
    }
}

}  // namespace

std::string fixed_data_dir() {
    const char* dir = std::getenv("LUMA_DATA");
    // Made absolute at once: enter_data_dirs changes the current directory, after which a relative
    // path would lead elsewhere.
    if (dir != nullptr && dir[0] != '\0') return fs::absolute(dir).lexically_normal().string();
    return LUMA_FIXED_DATA_DIR;
}

std::string home_dir() {
    const char* home = std::getenv("HOME");
    // A relative or missing HOME is ignored in favour of the user database; if that has no
    // absolute path either, the result is empty.
    if (home != nullptr && home[0] == '/') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' ? user->pw_dir : "";
}

std::string home_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + kDataDirName;
    std::string home = home_dir();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // True for an unknown home as well as for "/", since neither holds any character but a slash.
    if (home.find_first_not_of('/') == std::string::npos) return "";  // nothing is made at the root
    return home + "/.local/share/" + kDataDirName;
}

std::string run_dir_base() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* dir = std::getenv(variable);
        if (dir != nullptr && dir[0] == '/' && directory_exists(dir)) return dir;
    }
    return "/tmp";
}

std::string make_run_dir() {
    // Leftovers are cleared before this run's own folder exists. Both steps use the same base, so
    // folders made under another base are not found.
    clear_ended_run_dirs(run_dir_base());
    std::string pattern = run_dir_base() + "/" + kRunDirStem + std::to_string(getpid()) + "-XXXXXX";
    return make_private_directory(pattern) ? pattern : "";
}

// Removes the folder only when it is empty, so the swap files have to be erased first.
void remove_run_dir(const std::string& dir) { rmdir(dir.c_str()); }

std::vector<std::string> data_places(const std::string& fixed_dir) {
    // The order is the search order, and no_data_text labels the first entry as the current
    // directory.
    return {current_dir(), fixed_dir, home_data_dir()};
}

std::optional<std::string> find_data_dir(const std::vector<std::string>& places,
                                         const std::vector<std::string>& files) {
    // The first complete place wins; files spread over several places do not add up here, unlike
    // in locate_data_dirs.
    for (const std::string& place : places)
        if (holds_all(place, files)) return place;
    return std::nullopt;
}

std::optional<std::string> locate_data_dir(const std::string& program, const std::vector<std::string>& files) {
    const std::vector<std::string> places = data_places(fixed_data_dir());
    const std::optional<std::string> dir = find_data_dir(places, files);
    if (!dir) std::fputs(no_data_text(program, files, places).c_str(), stderr);
    return dir;
}

std::string user_data_dir(const std::string& start, const std::string& shipped, const std::vector<std::string>& files) {
    // The shipped set is ruled out even when writable, so that a program started inside it does
    // not write there.
    if (holds_all(start, files) && writable(start) && !same_dir(start, shipped)) return start;
    return home_data_dir();
}

std::optional<DataDirs> locate_data_dirs(const std::string& program, const std::vector<std::string>& files) {
    const std::string start = current_dir();
    const DataDirs dirs{user_data_dir(start, fixed_data_dir(), files), fixed_data_dir()};
    // A user directory may hold just some of the files, with the rest coming from the shipped set.
    const bool complete = std::all_of(files.begin(), files.end(), [&](const std::string& file) {
        return holds(dirs.user, file) || holds(dirs.shipped, file);
    });
    if (!complete) {
        std::fputs(no_data_text(program, files, {start, home_data_dir(), dirs.shipped}).c_str(), stderr);
        return std::nullopt;
    }
    // Done after the completeness check, so that a failed search does not leave a new directory
    // behind.
    if (!made(program, dirs.user)) return std::nullopt;
    return dirs;
}

std::string data_order_text(const std::vector<std::string>& files) {
    return "Gelesen wird zuerst im Datenverzeichnis, dann im mitgelieferten Datensatz;\n"
           "geschrieben wird nur ins Datenverzeichnis.\n"
           "  1. Datenverzeichnis: das aktuelle Verzeichnis, wenn es " +
           file_list(files) +
           " enthält\n"
           "     (und beschreibbar und nicht der mitgelieferte Datensatz ist), sonst\n"
           "     " +
           home_data_dir() +
           " ($XDG_DATA_HOME/luma_dat; wird angelegt)\n"
           "  2. mitgelieferter Datensatz: " +
           fixed_data_dir() +
           "\n"
           "     (beim Bauen festgelegt; $LUMA_DATA ersetzt es)\n";
}

void enter_data_dir(const std::string& dir) {
    if (dir == current_dir()) return;
    std::error_code ec;
    fs::current_path(dir, ec);
    if (ec) run_error(kPathNotFound, dir);
}

void enter_data_dirs(const DataDirs& dirs) {
    // The change of directory comes first, as it can end in a run-time error; the shipped
    // directory and the pair to report are set only after it.
    enter_data_dir(dirs.user);
    set_shipped_dir(dirs.shipped);
    entered = dirs;
}

void say_data_dir() {
    if (!entered) return;
    std::printf("Datenverzeichnis: %s\nMitgelieferte Daten: %s\n", entered->user.c_str(), entered->shipped.c_str());
    std::fflush(stdout);
    // Makes a second call print nothing.
    entered.reset();
}

}  // namespace platform
