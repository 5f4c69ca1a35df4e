// The files one conversion writes: its main output and the files beside it
// (tile sets, their sheets, pictures). All or nothing: each file goes to a
// temporary file first, and they are put in place only when every one was
// written; after a failure nothing new is left. A file beside the main output
// never replaces a different one that is there already: it goes under a free
// name instead, unless replacing was asked for.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// An output that is one of the inputs (the same file, by any name) would
// destroy it: true, with "PROGRAM: OUT ist dieselbe Datei wie die Eingabe IN;
// nichts geschrieben." on stderr. Empty input names are passed over.
bool output_is_an_input(const std::string& program, const std::string& out, const std::vector<std::string>& inputs);

class OutputSet {
public:
    // replace: a different file beside the main output is replaced rather than kept.
    explicit OutputSet(bool replace = false) : replace_(replace) {}
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();  // what was not committed is removed

    // A file the run reads: never written over, not even when replacing.
    void protect(const std::string& input);
    // A file beside the main output, wanted at path: the path it goes to
    // (path itself when nothing or the same bytes are there, else the first
    // free "STEM-N.EXT" beside it, said in notes()); nullopt when it cannot be
    // written (why()). Missing directories are made.
    std::optional<std::string> add_beside(const std::string& path, const std::string& bytes);
    // The main output at path, replacing what is there, added after the files
    // beside it; false when it cannot be written (why()).
    bool add_main(const std::string& path, const std::string& bytes);
    // Puts every file in place in the order added; false (why()) when one
    // fails, and then the files of this set that were not there before are
    // gone again.
    bool commit();

    const std::string& why() const { return why_; }
    const std::vector<std::string>& notes() const { return notes_; }

private:
    struct Pending {
        std::string path;
        std::unique_ptr<TemporaryFile> file;
        bool existed;
    };
    bool taken(const std::string& path, const std::string& bytes) const;
    std::string free_name(const std::string& path, const std::string& bytes) const;
    bool make_directories_for(const std::string& path);
    bool write(const std::string& path, const std::string& bytes);
    void undo(size_t placed);

    bool replace_;
    std::vector<std::string> protected_;
    std::vector<std::pair<std::string, std::string>> planned_;  // path and bytes, in order
    std::vector<Pending> pending_;
    std::vector<std::string> made_directories_;  // outermost first
    std::string why_;
    std::vector<std::string> notes_;
};

}  // namespace platform
