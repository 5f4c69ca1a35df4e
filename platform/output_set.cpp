/*
 * Collects the files of one run as temporaries and moves them into place together. add_beside
 * settles a path, then write notes it in planned_, makes missing directories and fills a temporary
 * file kept in pending_; commit puts these in place one by one. undo is the shared way back:
 * commit calls it after a failure, the destructor for whatever was never committed.
 */
#include "platform/output_set.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool present(const std::string& path) {
    std::error_code ec;
    // Links are not followed, so a link whose target is gone still counts as present.
    return fs::exists(fs::symlink_status(path, ec));
}

// A regular file at path that holds exactly bytes.
bool holds(const std::string& path, const std::string& bytes) {
    std::string why;
    const std::optional<std::string> there = read_whole_file(path, bytes.size(), why);
    return there && *there == bytes;
}

std::string not_written(const std::string& path) {
    return path + " nicht geschrieben: " + run_error_text(dos_error_code(), "") + ".";
}

}  // namespace

bool output_is_an_input(const std::string& program, const std::string& out, const std::vector<std::string>& inputs) {
    for (const std::string& in : inputs)
        if (!in.empty() && same_file(in, out)) {
            std::fprintf(stderr, "%s: %s ist dieselbe Datei wie die Eingabe %s; nichts geschrieben.\n", program.c_str(),
                         out.c_str(), in.c_str());
            return true;
        }
    return false;
}

OutputSet::~OutputSet() { undo(0); }

void OutputSet::protect(const std::string& input) { protected_.push_back(input); }

// Whether bytes cannot go to path: an input is there, another file of this
// set, or a different file that may not be replaced.
bool OutputSet::taken(const std::string& path, const std::string& bytes) const {
    // Tested before the contents and regardless of replace_, so an input's path is refused even
    // for identical bytes.
    if (std::any_of(protected_.begin(), protected_.end(), [&](const std::string& in) { return same_file(in, path); }))
        return true;
    const auto planned = std::find_if(planned_.begin(), planned_.end(), [&](const auto& p) { return p.first == path; });
    // The same bytes for the same path are no conflict; add_beside then returns the path without
    // writing twice.
    if (planned != planned_.end()) return planned->second != bytes;
    if (!present(path) || holds(path, bytes)) return false;
    std::error_code ec;
    // Even when replacing, only a regular file gives way; a link counts as taken.
    return !replace_ || !fs::is_regular_file(fs::symlink_status(path, ec)) || write_protected(path);
}

// "STEM-2.EXT", "STEM-3.EXT", ... beside path, the first bytes can go to; "" when none can.
std::string OutputSet::free_name(const std::string& path, const std::string& bytes) const {
    const fs::path p(path);
    const std::string stem = p.stem().string(), ext = p.extension().string();
    for (int n = 2; n <= 9999; ++n) {
        const std::string candidate = (p.parent_path() / (stem + "-" + std::to_string(n) + ext)).string();
        // A candidate that already holds these bytes is accepted, so a repeated run settles on
        // pic-2.png again instead of moving on to pic-3.png.
        if (!taken(candidate, bytes)) return candidate;
    }
    return "";
}

bool OutputSet::make_directories_for(const std::string& path) {
    std::vector<fs::path> missing;
    // Climbs to the first directory that exists: for a/b/c.txt with neither there, missing is a/b,
    // a, and the loop below makes them in reverse.
    for (fs::path dir = fs::path(path).parent_path(); !dir.empty() && !present(dir.string()); dir = dir.parent_path())
        missing.push_back(dir);
    for (auto dir = missing.rbegin(); dir != missing.rend(); ++dir) {
        if (!make_directory(dir->string())) {
            why_ = dir->string() + " lässt sich nicht anlegen: " + run_error_text(dos_error_code(), "") + ".";
            return false;
        }
        made_directories_.push_back(dir->string());
    }
    return true;
}

bool OutputSet::write(const std::string& path, const std::string& bytes) {
    planned_.emplace_back(path, bytes);
    // An identical file never enters pending_, so neither commit nor undo touches it.
    if (present(path) && holds(path, bytes)) return true;
    if (!make_directories_for(path)) return false;
    auto file = std::make_unique<TemporaryFile>();
    if (!file->create(path) || file->file().write(bytes.data(), bytes.size()) != bytes.size() ||
        !file->file().close()) {
        why_ = not_written(path);
        return false;
    }
    // Whether the path existed is recorded now, because once the file is in place undo could no
    // longer tell.
    pending_.push_back({path, std::move(file), present(path)});
    return true;
}

std::optional<std::string> OutputSet::add_beside(const std::string& path, const std::string& bytes) {
    const std::string chosen = taken(path, bytes) ? free_name(path, bytes) : path;
    if (chosen.empty()) {
        why_ = "Neben " + path + " ist kein Name mehr frei.";
        return std::nullopt;
    }
    const bool again = std::any_of(planned_.begin(), planned_.end(), [&](const auto& p) { return p.first == chosen; });
    if (!again && !write(chosen, bytes)) return std::nullopt;
    if (chosen != path && !again)
        notes_.push_back(path + " gibt es schon mit anderem Inhalt und bleibt; die neue Datei heißt " + chosen + ".");
    return chosen;
}

bool OutputSet::add_main(const std::string& path, const std::string& bytes) { return write(path, bytes); }

bool OutputSet::commit() {
    for (size_t i = 0; i < pending_.size(); ++i)
        if (!pending_[i].file->put_in_place()) {
            // Built before undo, which clears pending_ and with it this path.
            why_ = not_written(pending_[i].path);
            undo(i);
            return false;
        }
    // With both lists empty, the destructor's undo has nothing left to remove.
    pending_.clear();
    made_directories_.clear();
    return true;
}

// The first `placed` files of the set are gone again where they were new; the
// temporary files of the others and the directories made for them removed.
void OutputSet::undo(size_t placed) {
    for (size_t i = 0; i < placed && i < pending_.size(); ++i)
        if (!pending_[i].existed) ::unlink(pending_[i].path.c_str());
    pending_.clear();
    // Innermost first and after the files, because rmdir removes only empty directories.
    for (auto dir = made_directories_.rbegin(); dir != made_directories_.rend(); ++dir) ::rmdir(dir->c_str());
    made_directories_.clear();
}

}  // namespace platform
