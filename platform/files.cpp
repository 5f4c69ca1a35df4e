// DOS files on a POSIX file system: case-insensitive names, wildcards.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/file_faults.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Maps file operations that follow DOS rules onto POSIX calls and turns their failures into DOS
// error codes. A read tries the beside folder, then the path itself, then the shipped set; writes
// go to the given path, matched to an existing name at most. Safe replacement writes a hidden
// temporary next to the target, closes it and renames it over the target, and temporaries of ended
// runs are cleared on the way. Counted operations first pass through a fault plan that can make
// them fail on purpose. The state is global to the process: last_error keeps the latest failure,
// and success does not reset it.
int last_error = 0;

// The shipped data set reads fall back to ("" = none).
std::string shipped_dir;
// The folder read first for names matching beside_masks ("" = none).
std::string beside_dir;
std::vector<std::string> beside_masks;

// The temporary files this run has made (numbering their names).
uint32_t temporaries_made = 0;

// errno to the DOS code the run time reports.
void note_error(int dos_default) {
    // Reads errno, so it must run right after the failing call, before anything else can overwrite
    // it. dos_default stands in for values without a mapping, which lets each caller pick the code
    // that fits its operation.
    switch (errno) {
        case ENOENT: last_error = 2; break;
        case ENOTDIR: last_error = 3; break;
        case EMFILE:
        case ENFILE: last_error = 4; break;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENODEV:
        case EEXIST: last_error = 5; break;
        case EBADF: last_error = 6; break;
        case EROFS: last_error = 150; break;
        case ENOSPC:
        case EDQUOT: last_error = 101; break;
        default: last_error = dos_default;
    }
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Names equal but for case fall back to byte order, so the order is total: "A.DAT" sorts before
// "a.dat". Without that tie-break the pick among such names would depend on directory order.
bool less_ignoring_case(const std::string& a, const std::string& b) {
    const auto cmp = [](char x, char y) { return lower(x) < lower(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), cmp)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), cmp)) return false;
    return a < b;
}

// Names in directory dir ("" = current) that satisfy keep, sorted; temporary
// files left out.
template <typename Keep> std::vector<std::string> directory_names(const std::string& dir, Keep keep) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep this from throwing: a directory that is missing or unreadable
    // gives an empty list, and an error midway ends the list early.
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!is_temporary_name(name) && keep(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), less_ignoring_case);
    return names;
}

// The name in directory dir that equals name ignoring case, the first in
// sorted order when several do. Read with readdir: this runs for every name
// that does not exist as written.
std::optional<std::string> first_name_ignoring_case(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> first;
    while (const dirent* entry = readdir(d)) {
        const std::string candidate = entry->d_name;
        // readdir gives no fixed order, so the scan goes on after a hit and keeps the smallest.
        // With "a.dat" and "A.DAT" present, "A.dat" resolves to "A.DAT".
        if (equal_ignoring_case(candidate, name) && (!first || less_ignoring_case(candidate, *first)))
            first = candidate;
    }
    closedir(d);
    return first;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (fs::path(dir) / name).string();
}

bool present(const std::string& path) {
    std::error_code ec;
    // Looks at the link itself and not at its target, so a dangling symbolic link counts as
    // present.
    return fs::exists(fs::symlink_status(path, ec));
}

// A relative path that the shipped set stands behind.
bool overlaid(const std::string& path) { return !shipped_dir.empty() && !path.empty() && fs::path(path).is_relative(); }

// Both lists in one, sorted; of names equal ignoring case only the first
// list's is kept.
std::vector<std::string> merged(std::vector<std::string> own, const std::vector<std::string>& shipped) {
    std::set<std::string> taken;
    for (const std::string& name : own) taken.insert(lowered(name));
    // insert reports whether the lowered name was new. With own {"LIB.PIC"} and shipped
    // {"lib.pic", "b.dat"}, only "b.dat" is added.
    for (const std::string& name : shipped)
        if (taken.insert(lowered(name)).second) own.push_back(name);
    std::sort(own.begin(), own.end(), less_ignoring_case);
    return own;
}

FILE* stream(void* handle) { return static_cast<FILE*>(handle); }

// A relative plain name (or pattern) the beside folder stands in front of.
bool beside(const std::string& name) {
    // Requiring a plain name keeps paths with a directory part away from the beside folder.
    return !beside_dir.empty() && is_plain_name(name) &&
           std::any_of(beside_masks.begin(), beside_masks.end(),
                       [&](const std::string& mask) { return wildcard_match(mask, name); });
}

// The beside folder's file of name, or "" when it has none.
std::string beside_file(const std::string& name) {
    if (!beside(name)) return "";
    const std::string path = resolve_path(join(beside_dir, name));
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? path : "";
}

// A regular file opened for reading. Opened without waiting, so that a pipe
// with no writer cannot block; anything but a regular file is refused
// (errno EISDIR for a directory, ENODEV for the rest).
FILE* open_regular(const std::string& path) {
    // O_NONBLOCK only serves the opening. The type is checked on the open descriptor and not on
    // the path, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Takes O_NONBLOCK off again before the descriptor becomes a stream, so later reads behave
    // normally.
    FILE* file = regular && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        // Picks the reason before close(), which may change errno itself. For a regular file,
        // errno still tells why fcntl or fdopen failed.
        const int why = regular ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        errno = why;
    }
    return file;
}

// ---------------------------------------------------------------- temporary files

const char* const kTemporaryMark = ".~";
const char* const kTemporaryEnd = ".tmp";
// Room kept for the mark, the numbers and the end in a name of NAME_MAX bytes.
constexpr size_t kLongestTarget = 200;

// The run that made a temporary file, by its name; 0 for another name.
pid_t temporary_owner(const std::string& name) {
    // Takes a name apart from its end. For ".lib.pic.~123-4.tmp", end is 15 and mark is 8, numbers
    // is "123-4", and the owner is 123. The min keeps end at 0 for names shorter than the ending.
    const size_t end = name.size() - std::min(name.size(), std::strlen(kTemporaryEnd));
    const size_t mark = name.rfind(kTemporaryMark, end);
    if (name.empty() || name[0] != '.' || mark == std::string::npos || mark == 0 ||
        name.compare(end, std::string::npos, kTemporaryEnd) != 0)
        return 0;
    const std::string numbers = name.substr(mark + 2, end - mark - 2);
    const size_t dash = numbers.find('-');
    // Both numbers must be plain digits, and the first has at most nine, so std::stol cannot
    // overflow and the result fits pid_t.
    if (dash == std::string::npos || !all_digits(numbers.substr(0, dash)) || !all_digits(numbers.substr(dash + 1)) ||
        dash > 9)
        return 0;
    return pid_t(std::stol(numbers.substr(0, dash)));
}

// Removes the temporary files in dir whose run has ended.
void clear_leftovers(const std::string& dir) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    while (const dirent* entry = readdir(d)) {
        // Files of this run stay, since its own process is running. A process number that has been
        // taken over by another program also keeps its file for now.
        const pid_t owner = temporary_owner(entry->d_name);
        if (owner > 0 && !still_running(owner)) ::unlinkat(dirfd(d), entry->d_name, 0);
    }
    closedir(d);
}

// A name for the n-th temporary file of this run beside target.
std::string temporary_name(const std::string& target, uint32_t n) {
    const fs::path p(target);
    // Cutting the name to 200 bytes can make two long targets look alike; the number n still keeps
    // their temporaries apart.
    const std::string name = p.filename().string().substr(0, kLongestTarget);
    const std::string own =
        "." + name + kTemporaryMark + std::to_string(getpid()) + "-" + std::to_string(n) + kTemporaryEnd;
    // The temporary shares the target's directory, because rename() works only within one file
    // system.
    return p.has_parent_path() ? (p.parent_path() / own).string() : own;
}

std::string directory_part(const std::string& path) { return fs::path(path).parent_path().string(); }

// ---------------------------------------------------------------- faults

struct FaultPlan {
    bool armed = false;
    bool from_environment = false;
    // Counts from 1; with 0 no operation is picked to fail.
    uint32_t n = 0;
    FileFault fault = FileFault::DiskFull;
    // Failed operations count as well as those that go through.
    uint32_t counted = 0;
    bool hit = false;
};

// LUMA_FILE_FAULT=n:full, n:denied or n:inodes.
FaultPlan plan_from_environment() {
    FaultPlan plan;
    const char* text = std::getenv("LUMA_FILE_FAULT");
    if (text == nullptr) return plan;
    char* rest = nullptr;
    // For "3:denied", n becomes 3 and rest points at ":denied". A suffix other than ":denied" or
    // ":inodes" means DiskFull.
    plan.n = uint32_t(std::strtoul(text, &rest, 10));
    const std::string kind = rest;
    plan.fault = kind == ":denied"   ? FileFault::AccessDenied
                 : kind == ":inodes" ? FileFault::NoInodes
                                     : FileFault::DiskFull;
    plan.armed = plan.from_environment = true;
    return plan;
}

FaultPlan& plan() {
    // The environment is read once, on first use; arming or disarming later replaces what it said.
    static FaultPlan plan = plan_from_environment();
    return plan;
}

// The file system has no inodes left from the next counted operation on.
bool inodes_exhausted() {
    const FaultPlan& p = plan();
    // counted holds the operations already done, so counted + 1 is the next one. With n = 3 this
    // turns true once two have been counted and stays true, as the plan's count only grows. Asking
    // does not count anything, which lets the directory functions use it too.
    return p.armed && p.fault == FileFault::NoInodes && p.n > 0 && p.counted + 1 >= p.n;
}

// Counts an operation: the fault when it is the armed one (for NoInodes every
// creation from the armed one on).
std::optional<FileFault> fault_for(const char* operation) {
    FaultPlan& p = plan();
    if (!p.armed) return std::nullopt;
    // Under NoInodes a write, close or rename goes through even when it is the n-th operation, and
    // the creations after it fail.
    const bool fails = p.fault == FileFault::NoInodes ? std::string(operation) == "create" && inodes_exhausted()
                                                      : p.counted + 1 == p.n;
    // Comes after the decision, which compares counted + 1, and before the message, which prints
    // the number of the failing operation.
    ++p.counted;
    if (!fails) return std::nullopt;
    if (p.from_environment && !p.hit) std::fprintf(stderr, "LUMA_FILE_FAULT: %s #%u schlägt fehl\n", operation, p.counted);
    p.hit = true;
    last_error = p.fault == FileFault::AccessDenied ? 5 : 101;
    return p.fault;
}

// What a failing write stores of `bytes`.
size_t stored_despite(FileFault fault, size_t bytes) { return fault == FileFault::DiskFull ? bytes / 2 : 0; }

// The first `limit` bytes of the pieces.
std::vector<Piece> first_bytes(const std::vector<Piece>& pieces, size_t limit) {
    std::vector<Piece> kept;
    for (const Piece& p : pieces) {
        if (limit == 0) break;
        // Shortens the last piece to fit: sizes 10 and 10 with limit 15 give 10 and 5. Only
        // pointers are taken over, so the caller's bytes must outlive the result.
        kept.push_back({p.bytes, std::min(p.size, limit)});
        limit -= kept.back().size;
    }
    return kept;
}

// The pieces one after another with the system's gathering write; bytes written.
size_t write_gathered(FILE* f, const std::vector<Piece>& pieces) {
    // writev goes straight to the descriptor, past the stream's buffer. Bytes still buffered must
    // go out first, or they would land behind the pieces.
    if (std::fflush(f) != 0) {
        note_error(101);
        return 0;
    }
    std::vector<iovec> rest;
    rest.reserve(pieces.size());
    // Empty pieces are dropped because a call with nothing but empty ones would return 0, which
    // the loop below takes for an error.
    for (const Piece& p : pieces)
        if (p.size > 0) rest.push_back(iovec{const_cast<void*>(p.bytes), p.size});
    size_t put = 0;
    for (size_t first = 0; first < rest.size();) {
        // One call takes at most IOV_MAX pieces; longer lists go out over several rounds.
        const ssize_t n = ::writev(fileno(f), &rest[first], int(std::min<size_t>(rest.size() - first, IOV_MAX)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            note_error(101);
            break;
        }
        put += size_t(n);
        // Past the pieces written whole, into the one written in part.
        for (size_t left = size_t(n); left > 0;) {
            // With pieces of 4 and 6 bytes and n = 7, the first is used up and first moves on; the
            // second then starts 3 bytes further with 3 left, and the next writev resumes there.
            const size_t step = std::min(left, rest[first].iov_len);
            rest[first].iov_base = static_cast<Byte*>(rest[first].iov_base) + step;
            rest[first].iov_len -= step;
            left -= step;
            if (rest[first].iov_len == 0) ++first;
        }
    }
    return put;
}

}  // namespace

bool all_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Signal 0 is not delivered and only tests for the process. Any failure but ESRCH, such as EPERM
// for another user's process, means that it exists.
bool still_running(int pid) { return kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

// Starts a fresh count and clears hit. from_environment becomes false, so a fault armed here
// prints nothing to stderr.
void arm_file_fault(uint32_t n, FileFault fault) { plan() = {true, false, n, fault, 0, false}; }
void disarm_file_fault() { plan() = {}; }
uint32_t file_operations_counted() { return plan().counted; }
bool file_fault_hit() { return plan().hit; }

bool is_plain_name(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

std::string resolve_path(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    // A path that exists as written wins over other spellings. A path ending in a slash has no
    // file name to search for and comes back unchanged.
    if (path.empty() || fs::exists(fs::symlink_status(p, ec)) || !p.has_filename()) return path;
    const std::string name = p.filename().string();
    // Works from the outermost directory inwards, so each level is searched in a parent already
    // spelled as on disk.
    const std::string dir = p.has_parent_path() ? resolve_path(p.parent_path().string()) : "";
    // When nothing matches, the name stays as given. A file still to be created thus gets the
    // caller's spelling inside the directory that was found.
    return join(dir, first_name_ignoring_case(dir, name).value_or(name));
}

// Matches greedily and remembers only the latest star; on a mismatch that star takes one more
// character. For "*.PIC" and "a.b.pic", the star first ends before ".b", fails at 'b', and then
// grows to "a.b".
bool wildcard_match(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0;
    size_t star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

void set_shipped_dir(const std::string& dir) { shipped_dir = dir; }

void set_beside_dir(const std::string& dir, const std::vector<std::string>& masks) {
    beside_dir = dir;
    beside_masks = masks;
}

std::string read_path(const std::string& path) {
    if (const std::string found = beside_file(path); !found.empty()) return found;
    const std::string own = resolve_path(path);
    // The user's own entry hides the shipped one. Absolute paths and empty ones do not reach the
    // shipped set.
    if (!overlaid(path) || present(own)) return own;
    const std::string shipped = resolve_path(join(shipped_dir, path));
    // When neither place has the file, the user's path is returned, so that errors and messages
    // refer to that one.
    return present(shipped) ? shipped : own;
}

std::vector<std::string> find_files(const std::string& pattern) {
    const fs::path p(pattern);
    const std::string dir = p.parent_path().string();
    const std::string mask = p.filename().string();
    const auto matching = [&](const std::string& in) {
        return directory_names(in.empty() ? in : resolve_path(in),
                               [&](const std::string& n) { return wildcard_match(mask, n); });
    };
    std::vector<std::string> found = matching(dir);
    if (overlaid(pattern)) found = merged(found, matching(join(shipped_dir, dir)));
    // merged() favours its first list, so the beside folder wins over the user's directory, which
    // in turn wins over the shipped set, the same order as in read_path().
    if (beside(pattern)) found = merged(matching(beside_dir), found);
    return found;
}

int dos_error_code() { return last_error; }

std::string why_not_readable(const std::string& path) {
    // The code belongs to the latest failure, so this must be called before another file operation
    // fails. The returned text reads on from the file name, which the caller puts in front.
    const int code = dos_error_code();
    struct stat st {};
    if (path.empty()) return "lässt sich nicht lesen: Dateiname ist leer";
    if (stat(read_path(path).c_str(), &st) != 0)
        return std::string("lässt sich nicht lesen: ") + (errno == ELOOP ? "Verweisschleife" : error_meaning(code));
    if (S_ISDIR(st.st_mode)) return "ist ein Verzeichnis";
    if (S_ISFIFO(st.st_mode)) return "ist keine Datei, sondern eine Pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "ist keine Datei, sondern ein Gerät";
    if (S_ISSOCK(st.st_mode)) return "ist keine Datei, sondern ein Socket";
    return std::string("lässt sich nicht lesen: ") + error_meaning(code);
}

File::~File() { close(); }

bool File::open_read(const std::string& path) {
    close();
    const std::string in_front = beside_file(path);
    handle_ = open_regular(in_front.empty() ? path : in_front);
    // Only a missing file leads on to other spellings and the shipped set. A file that exists but
    // cannot be opened stays an error and is not silently replaced by a shipped one.
    if (!handle_ && errno == ENOENT) {
        const std::string found = read_path(path);
        if (found != path) handle_ = open_regular(found);
    }
    if (!handle_) note_error(2);
    return is_open();
}

// Resolving first means that creating "LIB.PIC" overwrites an existing "lib.pic" instead of adding
// a second file whose name differs only in case.
bool File::create(const std::string& path) { return create_exact(resolve_path(path)); }

bool File::create_exact(const std::string& path) {
    close();
    if (fault_for("create")) return false;
    handle_ = std::fopen(path.c_str(), "wb");
    if (!handle_) note_error(5);
    return is_open();
}

bool File::create_new(const std::string& path) {
    close();
    if (fault_for("create")) {
        // Callers retry while errno is EEXIST. Clearing it here stops a value left from an earlier
        // call from sending them round again after a planned fault.
        errno = 0;
        return false;
    }
    // O_EXCL makes the check for an existing name and the creation one step, so two runs cannot
    // both get the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    handle_ = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!handle_) {
        note_error(5);
        if (fd >= 0) ::close(fd);
    }
    return is_open();
}

bool File::open_append(const std::string& path) {
    close();
    if (fault_for("create")) return false;
    handle_ = std::fopen(resolve_path(path).c_str(), "ab");
    if (!handle_) note_error(5);
    return is_open();
}

size_t File::read(void* buffer, size_t bytes) {
    if (!handle_) {
        last_error = 103;
        return 0;
    }
    const size_t got = std::fread(buffer, 1, bytes, stream(handle_));
    // A short read sets code 100 at the plain end of the file too; the bytes that did arrive are
    // still returned.
    if (got < bytes) last_error = 100;
    return got;
}

size_t File::write(const void* buffer, size_t bytes) {
    if (!handle_) {
        last_error = 103;
        return 0;
    }
    if (const auto fault = fault_for("write"))
        return std::fwrite(buffer, 1, stored_despite(*fault, bytes), stream(handle_));
    const size_t put = std::fwrite(buffer, 1, bytes, stream(handle_));
    if (put < bytes) note_error(101);
    return put;
}

size_t File::write_pieces(const std::vector<Piece>& pieces) {
    if (!handle_) {
        last_error = 103;
        return 0;
    }
    if (const auto fault = fault_for("write")) {
        size_t total = 0;
        for (const Piece& p : pieces) total += p.size;
        return write_gathered(stream(handle_), first_bytes(pieces, stored_despite(*fault, total)));
    }
    return write_gathered(stream(handle_), pieces);
}

bool File::seek(int64_t position) {
    if (!handle_ || position < 0 || fseeko(stream(handle_), off_t(position), SEEK_SET) != 0) {
        last_error = handle_ ? 100 : 103;
        return false;
    }
    return true;
}

int64_t File::size() {
    struct stat st {};
    // Flushes first, since fstat does not see bytes still waiting in the stream's buffer. A
    // failure gives -1 and leaves last_error alone.
    if (!handle_ || std::fflush(stream(handle_)) != 0 || fstat(fileno(stream(handle_)), &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool File::close() {
    if (!handle_) return true;
    // Counted only for an open file. fclose() still runs after a planned fault, so the descriptor
    // is released.
    const bool faulted = fault_for("close").has_value();
    const bool closed = std::fclose(stream(handle_)) == 0;
    // The stream is gone even when fclose() fails, so it must not be used or closed again.
    // Buffered bytes may be written only in fclose(), which makes its result part of whether the
    // writing succeeded.
    handle_ = nullptr;
    if (!closed) note_error(101);
    return closed && !faulted;
}

bool erase_file(const std::string& path) {
    if (std::remove(resolve_path(path).c_str()) == 0) return true;
    note_error(2);
    return false;
}

bool rename_file(const std::string& from, const std::string& to) {
    return replace_file(resolve_path(from), resolve_path(to));
}

bool replace_file(const std::string& from, const std::string& to) {
    if (fault_for("rename")) return false;
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    note_error(5);
    return false;
}

bool write_whole_file(const std::string& path, const void* bytes, size_t size) {
    TemporaryFile out;
    // If a step fails, the rest is skipped and the destructor of out removes the temporary, which
    // leaves the old file at path as it was.
    return out.create(path) && out.file().write(bytes, size) == size && out.put_in_place();
}

bool is_temporary_name(const std::string& name) { return temporary_owner(name) > 0; }

TemporaryFile::~TemporaryFile() { discard(); }

bool TemporaryFile::create(const std::string& target) {
    discard();
    // rename() needs write permission for the directory only and would replace a read-only target,
    // so the protection is checked here.
    if (write_protected(target)) {
        last_error = 5;
        return false;
    }
    clear_leftovers(directory_part(target));
    for (;;) {
        const std::string name = temporary_name(target, ++temporaries_made);
        if (file_.create_new(name)) {
            target_ = target;
            path_ = name;
            break;
        }
        // EEXIST means that the name is taken, and the next number is tried. Anything else would
        // fail again, so it ends the loop.
        if (errno != EEXIST) return false;
    }
    struct stat st {};
    // The new file takes over the permission bits of the regular file it will replace; a new
    // target keeps those from its creation.
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        fchmod(fileno(stream(file_.handle_)), st.st_mode & 07777);
    return true;
}

bool TemporaryFile::put_in_place() {
    if (path_.empty()) return false;
    // Closing comes first, so a write error that shows up late stops the rename and the old target
    // survives.
    const bool placed = file_.close() && replace_file(path_, target_);
    // After the rename the temporary name is gone; clearing path_ keeps discard() from unlinking
    // it.
    if (placed) path_.clear();
    discard();
    return placed;
}

void TemporaryFile::discard() {
    file_.close();
    if (!path_.empty()) ::unlink(path_.c_str());  // keeps the error code of the failure
    path_.clear();
}

// Gives the file a second name by a hard link, so its contents stay reachable when path is
// replaced afterwards. The name has the form of a temporary: listings leave it out, and
// clear_leftovers() removes it once this run has ended. "" means failure, with the reason in errno
// and not in last_error.
std::string link_aside(const std::string& path) {
    for (;;) {
        const std::string aside = temporary_name(path, ++temporaries_made);
        if (::link(path.c_str(), aside.c_str()) == 0) return aside;
        if (errno != EEXIST) return "";
    }
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file, so two spellings, hard links or a symbolic link
    // and its target compare as the same. A path that cannot be examined equals nothing.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool write_protected(const std::string& path) {
    struct stat st {};
    // The mode bits are tested as well because access() grants root writing even where no write
    // bit is set. A missing file does not count as protected.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0);
}

std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes, std::string& why) {
    File in;
    const int64_t size = in.open_read(path) ? in.size() : -1;
    // A file of exactly max_bytes is still accepted. The check comes before the buffer is
    // allocated, so an oversized file costs no memory.
    if (size > int64_t(max_bytes)) {
        why = "ist mit " + std::to_string(size) + " Bytes zu groß";
        return std::nullopt;
    }
    std::string bytes(size_t(std::max<int64_t>(size, 0)), '\0');
    // An empty file is a success and gives an empty string. A file that shrinks after its size was
    // taken gives a short read and fails.
    if (size >= 0 && in.read(bytes.data(), bytes.size()) == bytes.size()) return bytes;
    why = why_not_readable(path);
    return std::nullopt;
}

bool can_replace(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    // Replacing a file changes its directory's entries, so the folder has to be writable as well.
    return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 && !write_protected(path);
}

bool make_directory(const std::string& path) {
    if (inodes_exhausted()) {
        last_error = 101;
        return false;
    }
    if (mkdir(path.c_str(), 0777) == 0) return true;
    note_error(5);
    return false;
}

bool make_private_directory(std::string& pattern) {
    if (inodes_exhausted()) {
        last_error = 101;
        return false;
    }
    // mkdtemp() fills in the name in place, so after success pattern holds the directory's real
    // path. It has to end in "XXXXXX" on entry.
    if (mkdtemp(pattern.data()) != nullptr) return true;
    note_error(5);
    return false;
}

bool make_directories(const std::string& path) {
    // An existing directory needs no inode, so it does not fail under the planned fault.
    if (inodes_exhausted() && !directory_exists(path)) {
        last_error = 101;
        return false;
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!ec) return true;
    // create_directories() reports through ec; copying the value to errno lets note_error()
    // translate it.
    errno = ec.value();
    note_error(5);
    return false;
}

bool directory_exists(const std::string& path) {
    std::error_code ec;
    // Asks through read_path(), so a directory found only in the shipped set counts as existing.
    return fs::is_directory(read_path(path), ec);
}

// Tries the numbers 0001 to 9999 in turn: with "a0001.x" taken, Stem "a" and Ext ".x" give
// "a0002.x". Prefix is put in front as it stands, so a directory needs its slash, and it is not
// part of the result. "" means that all numbers are taken.
std::string first_free_name(const std::string& Prefix, const std::string& Stem, const std::string& Ext) {
    for (int n = 1; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string name = Stem + number + Ext;
        std::error_code ec;
        // Differences in case and dangling links are caught too, so a name that differs from an
        // existing one only in case is not free.
        if (!fs::exists(fs::symlink_status(resolve_path(Prefix + name), ec))) return name;
    }
    return "";
}

// Reserves the name by creating an empty file under it, which stays for the caller to fill.
std::string claim_free_name(const std::string& Prefix, const std::string& Stem, const std::string& Ext) {
    for (;;) {
        const std::string name = first_free_name(Prefix, Stem, Ext);
        if (name.empty()) {
            last_error = 5;
            return "";
        }
        File claimed;
        if (claimed.create_new(Prefix + name)) {
            if (claimed.close()) return name;
            std::remove((Prefix + name).c_str());  // keeps the error code of the close
            return "";
        }
        // Another program may take the name between the search and the creation; EEXIST then
        // starts a new search, while any other failure gives up.
        if (errno != EEXIST) return "";
    }
}

}  // namespace platform
