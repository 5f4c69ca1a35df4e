// Where a program's data set lies: the current directory when it holds the
// program's files, else the directory fixed at build or installation, else
// the user's data directory. run() makes the one found the current directory.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The build's or the installed data set; $LUMA_DATA replaces it.
std::string fixed_data_dir();
// $XDG_DATA_HOME/luma_dat, by default ~/.local/share/luma_dat.
std::string home_data_dir();

// The current directory, fixed_dir and home_data_dir(): the order searched.
std::vector<std::string> data_places(const std::string& fixed_dir);
// The first place holding every one of files (DOS names), if any.
std::optional<std::string> find_data_dir(const std::vector<std::string>& places,
                                         const std::vector<std::string>& files);

// The search order, for --help.
std::string data_order_text(const std::vector<std::string>& files);

// The data directory of files. When no place holds them, says so on stderr
// with the places searched and how to make the data set.
std::optional<std::string> locate_data_dir(const std::string& program,
                                           const std::vector<std::string>& files);
// Makes dir the current directory (a run-time error stop when that fails).
void enter_data_dir(const std::string& dir);
// One console line naming the data directory when enter_data_dir changed to it.
void say_data_dir();

}  // namespace platform
