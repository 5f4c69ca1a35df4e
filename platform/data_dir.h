// Where a program's data lies. A program with data files works in two
// directories: the user's, which it reads first and alone writes into, and
// the shipped data set (the build's or the installed one) behind it. run()
// makes the user's directory the current one. The tools look for lib.pic in
// one place only (find_data_dir).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The build's or the installed data set; $LUMA_DATA replaces it.
std::string fixed_data_dir();
// $HOME, else the home the user database gives; "" when neither is a path.
std::string home_dir();
// $XDG_DATA_HOME/luma_dat, by default ~/.local/share/luma_dat; "" without a
// home other than the file system's root.
std::string home_data_dir();

// A folder of this run alone ("luma-PID-XXXXXX", mode 0700, made by mkdtemp)
// for data no other run may meet, under $XDG_RUNTIME_DIR, else $TMPDIR, else
// /tmp; "" when it cannot be made (dos_error_code() says why). The folders
// that killed runs of this user left there go first, with their swap files.
std::string make_run_dir();
// Where make_run_dir() makes its folders.
std::string run_dir_base();
// Removes a folder of make_run_dir()'s once it is empty; what is left in it stays.
void remove_run_dir(const std::string& dir);

// The current directory, fixed_dir and home_data_dir(): the order searched.
std::vector<std::string> data_places(const std::string& fixed_dir);
// The first place holding every one of files (DOS names), if any.
std::optional<std::string> find_data_dir(const std::vector<std::string>& places, const std::vector<std::string>& files);
// The first of data_places(fixed_data_dir()) holding files. When none does,
// says so on stderr with the places searched and how to make the data set.
std::optional<std::string> locate_data_dir(const std::string& program, const std::vector<std::string>& files);

struct DataDirs {
    std::string user;     // read first; everything written goes here
    std::string shipped;  // read when the user's directory lacks a file
};

// The user's data directory for a program started in start: start itself
// when it holds every one of files, is writable and is not shipped; else
// home_data_dir().
std::string user_data_dir(const std::string& start, const std::string& shipped, const std::vector<std::string>& files);
// The two directories of a program started in the current directory, the
// user's created when missing. When their union lacks one of files or the
// user's cannot be made, says so on stderr (the places searched, or the
// directory and why) and gives none.
std::optional<DataDirs> locate_data_dirs(const std::string& program, const std::vector<std::string>& files);

// The search order, for --help.
std::string data_order_text(const std::vector<std::string>& files);

// Makes dir the current directory (a run-time error stop when that fails).
void enter_data_dir(const std::string& dir);
// Enters the user's directory with the shipped set behind it.
void enter_data_dirs(const DataDirs& dirs);
// The console lines naming the two directories enter_data_dirs entered.
void say_data_dir();

}  // namespace platform
