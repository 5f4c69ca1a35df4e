// The machine: display, palette, raw key bytes, characters, mouse, timer kit,
// speaker, clock, console and heap budget. Backends: SDL2, the browser page and headless.
// Nothing outside platform/sdl/ includes SDL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

// ---------------------------------------------------------------- lifecycle

struct Options {
    bool headless = false;            // no window, no audio; screen in memory
    std::string script;               // input script file ("" = none)
    std::string script_text;          // input script given inline (tests)
    std::string record;               // every input taken written here as a script ("" = none)
    std::string replay;               // a recording played back, in the window unless headless
    int32_t heap = 16 * 1024 * 1024;  // heap budget in bytes
    int scale = 3;                    // window scale factor
    bool fullscreen = false;
    bool mouse = true;           // a mouse driver is installed
    std::string title = "luma";  // window title
    bool console = true;         // what is written to the text console shows on stdout
};

struct ProgramInfo {
    const char* name;     // "tak_jr"
    const char* version;  // "1.0"
    const char* usage;    // program-specific usage text for --help (may be "")
    // The program's data files: run() makes the user's data directory the
    // current one, with the shipped set behind it (platform/data_dir.h); none:
    // the program stays where it starts and reads only what it is given.
    std::vector<std::string> data_files = {};
    // How many arguments of its own the program takes (max_args kAnyCount:
    // no limit); another number is refused with the usage.
    int min_args = 0;
    int max_args = 0;
    // One of the project's own tools rather than a program of the system: it
    // runs headless, and the modules' start-up lines stay off the console.
    bool tool = false;
    // Options of the program's own ("--editor"), given to it among its arguments.
    std::vector<std::string> own_options = {};
    // Its other arguments name files from where it starts: run() makes them
    // whole paths before it enters the data directory; a recording names them
    // in its head, and a replay without arguments takes them from there.
    bool file_args = false;
};
constexpr int kAnyCount = -1;

using ProgramBody = int (*)(const std::vector<std::string>& args);

// Parses the common options (--headless, --script FILE, --record FILE,
// --replay FILE, --heap BYTES, --scale N, --fullscreen, --help, --version; a
// script runs headless), refuses an unknown
// option or a wrong number of arguments with the usage on stderr and exit
// code 2, starts the backend (ending with 1 when a script or recording cannot
// be read or no window can open, 2 for a script line it cannot take), enters
// the user's data directory (ending with 1 when the data files are missing in
// it and the shipped set, or it cannot be made), runs body with the remaining
// arguments and ends the run: a quit request ends with 0, halt() with its
// code, run_error() prints one German line to stderr and ends with its code;
// SIGHUP, SIGINT and SIGTERM unwind as a quit and end with 128 + the signal's
// number, a lost window as a quit with 1 and why on stderr; a failed rescue()
// turns an end with 0 into 1.
// On every way out the display goes back to text mode and the exit procedure
// chain (ExitProc) runs. Returns the process exit code.
int run(int argc, char** argv, const ProgramInfo& info, ProgramBody body);

// Starts / stops the backend without run(): for tests and benchmarks. init()
// throws std::invalid_argument naming a script line it cannot take, and
// std::runtime_error saying why when a script or recording cannot be read or,
// unless headless, no window can open.
void init(const Options& options);
void shutdown();

// The run time's exit procedure chain: a module saves ExitProc, installs its
// own, and its own puts the saved one back. run() calls ExitProc until it is null.
using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;
void run_exit_procedures();

// What must not be lost when the program ends without unwinding to run() (the
// display gone): the program installs it while it holds such data (the editor
// its changed level); rescue() runs it once. It must not touch the display.
// It returns false when it could not keep the data (and says so on stderr):
// a run that would end with 0 then ends with 1.
using RescueProcedure = bool (*)();
void set_rescue_procedure(RescueProcedure procedure);
void rescue();

// Whether the program holds work no file keeps yet (the editor's changed
// level): the page asks before it is left while it does. nullptr: none.
using UnsavedCheck = bool (*)();
void set_unsaved_check(UnsavedCheck check);
bool unsaved_work();

// A procedure the machine's waits run once its moment at_ms on ticks_ms() has
// come; a wait for input wakes for it. One at a time: setting replaces it,
// nullptr clears it. It runs once (cleared before the call) and does not wait.
using TimedProcedure = void (*)();
void set_timed_procedure(TimedProcedure procedure, uint64_t at_ms);

// Unwinding to run(). Thrown by halt(), run_error() and by input or timer
// calls once a quit has been requested.
struct Halt {
    int code;
};
struct RunError {
    int code;
    std::string file;
};
struct QuitRequest {};

[[noreturn]] void halt(int code);
// The run time's error stop: code is the DOS/run-time error number (2 file not
// found, 3 path not found, 5 access denied, 100 disk read error, 101 disk write
// error, 103 file not open, 203 heap overflow, ...).
[[noreturn]] void run_error(int code, const std::string& file = "");
// "Laufzeitfehler 2: Datei nicht gefunden (level.lvl)" (UTF-8, for stderr).
std::string run_error_text(int code, const std::string& file);
// The run time's words for an error code ("Datei nicht gefunden", "Zugriff verweigert", ...).
const char* error_meaning(int code);
// Why path could not be opened for reading, right after the failed open, to
// follow its name: "ist ein Verzeichnis", "ist keine Datei, sondern ..." (a
// pipe, a device, a socket), or "lässt sich nicht lesen: " and a link loop or
// the meaning of dos_error_code() ("Datei nicht gefunden", "Zugriff verweigert", ...).
std::string why_not_readable(const std::string& path);

void request_quit();
bool quit_requested();

// ---------------------------------------------------------------- display

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
constexpr Byte kModeText = 0x03;
constexpr Byte kModeGraphics = 0x13;

// The visible screen (segment A000h): 64000 bytes, one palette index per pixel.
Byte* screen();
// Palette registers: count triples of 6-bit values (0..63) from register first.
void set_palette(int first, int count, const Byte* rgb);
void get_palette(int first, int count, Byte* rgb);
// Video BIOS: current mode, mode switch (13h clears the screen to 0),
// display combination code (8 = VGA with colour monitor).
Byte video_mode();
void set_video_mode(Byte mode);
Byte display_combination();

// Writes the visible screen with the current palette as a PNG (or pixels
// with a palette of 256 6-bit triples; platform/png.h encodes them) through
// a temporary file. False on error, and then nothing is written.
bool save_png(const std::string& path);
bool save_png(const std::string& path, const Byte* pixels, int width, int height, const Byte* palette6);

// ---------------------------------------------------------------- keyboard

// Interrupt 9: every raw scan code set 1 byte (make, break = make | 80h,
// E0h prefixes, repeated make codes for held keys) is passed in order to the
// installed handler. The initial vector is the BIOS handler, which needs nothing.
using KeyByteHandler = void (*)(Byte scan_byte);
KeyByteHandler key_vector();
void set_key_vector(KeyByteHandler handler);
void bios_key_handler(Byte scan_byte);

// BIOS keyboard status byte (0040h:0017h) and the light refresh (int 16h, 01h).
Byte& keyboard_status();
void keyboard_lights_update();

// The run time's character input: printable characters in code page 437,
// Enter 13, Backspace 8, Tab 9, Escape 27; extended keys as 0 followed by the
// set-1 code (72 up, 80 down, 75 left, 77 right, 71 home, 79 end, 73 page up,
// 81 page down, 82 insert, 83 delete, 59..68 F1..F10).
constexpr Byte kCharExtended = 0, kCharBackspace = 8, kCharTab = 9, kCharEnter = 13, kCharEscape = 27;
// The second character of an extended key.
constexpr Byte kCharF1 = 59, kCharF10 = 68;
constexpr Byte kCharHome = 71, kCharUp = 72, kCharPageUp = 73, kCharLeft = 75, kCharRight = 77, kCharEnd = 79,
               kCharDown = 80, kCharPageDown = 81, kCharInsert = 82, kCharDelete = 83;
bool key_pressed();
Byte read_key();          // blocks until a character is there
std::string read_line();  // characters up to Enter (Backspace edits), echo-free

// ---------------------------------------------------------------- mouse

// Interrupt 33h. The position is in 320 x 200 screen pixels, moved by relative
// motion; buttons: 1 left, 2 right, 4 middle.
bool mouse_driver_present();                                // vector set and not a bare IRET
bool mouse_reset();                                         // function 0: true when a driver answered
void mouse_read(Integer& x, Integer& y, Integer& buttons);  // function 3
void mouse_set(Integer x, Integer y);                       // function 4
// The program drew its own pointer at x, y on the screen (a pixel the page
// marks for a finger); x, y may lie off the screen.
void pointer_drawn(int x, int y);

// ---------------------------------------------------------------- timer kit

void timer_start();          // StartWorx
void timer_stop();           // CloseWorx
void timer_set(Integer ms);  // SetRealTime: arms a countdown of ms
void timer_reset();          // ResetRealTime: restarts the armed countdown
// TimerDone: true once the countdown has run out. When not yet run out it
// waits (sleeping, never spinning) until the deadline, so a polling loop
// ends at the deadline without burning the CPU.
bool timer_done();

// ---------------------------------------------------------------- speaker, delay

void sound(Word hz);
void nosound();
void delay(Word ms);

// ---------------------------------------------------------------- clock

struct DateTime {
    Word year, month, day, day_of_week;  // day_of_week 0 = Sunday
    Word hour, minute, second, hundredths;
};
DateTime now();
// Headless: the fixed clock (default 1995-06-15 12:00:00.00, a Thursday).
void set_clock(const DateTime& t);
// Milliseconds since start on the platform's clock (virtual when headless).
uint64_t ticks_ms();

// The run time's random numbers (RandSeed: the 32-bit seed).
extern uint32_t RandSeed;
void randomize();         // seed from the time of day
Word random(Word range);  // 0 .. range-1 (0 for range 0)
double random_real();     // [0, 1)

// ---------------------------------------------------------------- console

enum ConsoleColor : Byte { Black = 0, Blue = 1, LightGray = 7, Yellow = 14 };
void console_clear();
void console_colors(Byte foreground, Byte background);
void console_write(const std::string& cp437_text);
void console_writeln(const std::string& cp437_text = "");
// "[", free heap right-aligned in 6 characters, "] " and text, end of line.
void console_startup_line(const std::string& text);

// ---------------------------------------------------------------- heap budget

int32_t mem_avail();  // free bytes of the heap
int32_t max_avail();  // largest free block
// Counts an allocation against the budget; false when it does not fit.
// While it does not fit, heap_error (when set) is asked to make room: it
// returns true when it freed some, and the allocation is tried again.
bool heap_take(size_t bytes);
void heap_give(size_t bytes);
extern bool (*heap_error)(size_t bytes);

// ---------------------------------------------------------------- files

// Digits only, at least one.
bool all_digits(const std::string& text);
// The process pid runs, or may: only its certain end counts.
bool still_running(int pid);

// Strings from outside (level files, typed names) are plain names: no path
// separator, no "..", not absolute.
bool is_plain_name(const std::string& name);
// A DOS name: looked up exactly, then case-insensitively in its directory
// (the directories on the way alike). Returns the existing path, or the path
// with its directories resolved when no file matches. Writes go there.
std::string resolve_path(const std::string& path);
// The shipped data set under the current directory ("" = none): a relative
// name missing here is read from there. Nothing is ever written into it.
void set_shipped_dir(const std::string& dir);
// A folder read before the others for the names matching one of masks (the
// pictures and tile sets beside a level opened from there): a relative plain
// name is read from dir when it is there, and the choosers list dir's matches
// too. Nothing is written there. dir "" = none.
void set_beside_dir(const std::string& dir, const std::vector<std::string>& masks);
// What a read of path opens: the beside folder's file when it has one, else
// resolve_path(path) when something is there, else the shipped set's file of
// a relative path when it has one, else resolve_path(path).
std::string read_path(const std::string& path);
// Directory search: names (without directory) in the pattern's directory that
// match its last component with ? and *, case-insensitively; sorted. A
// relative pattern lists the shipped set's and the beside folder's matches
// too, a name read first hiding the others of the same name in any case.
std::vector<std::string> find_files(const std::string& pattern);
bool wildcard_match(const std::string& pattern, const std::string& name);

// Bytes at some place in memory, one piece of what a file is written from.
struct Piece {
    const void* bytes;
    size_t size;
};

// A binary file; closes itself. Reads go through read_path and open regular
// files only (a pipe, a device or a directory is refused at once); writes go
// through resolve_path.

class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();
    bool open_read(const std::string& path);
    bool create(const std::string& path);        // truncates an existing file
    bool create_exact(const std::string& path);  // the same, the name as written
    // A file that is not there yet, the name as written; a link there is not followed.
    bool create_new(const std::string& path);
    bool open_append(const std::string& path);       // creates a missing file
    size_t read(void* buffer, size_t bytes);         // bytes actually read
    size_t write(const void* buffer, size_t bytes);  // bytes actually written
    // The pieces one after another, gathered from where they lie by the system;
    // bytes actually written.
    size_t write_pieces(const std::vector<Piece>& pieces);
    bool seek(int64_t position);
    int64_t size();
    bool close();  // false when buffered data could not be written
    bool is_open() const { return handle_ != nullptr; }

private:
    friend class TemporaryFile;
    void* handle_ = nullptr;
};
// The DOS error code of the last failed file operation (2 file not found,
// 3 path not found, 5 access denied, 100 read error, 101 write error, ...).
int dos_error_code();
bool erase_file(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);
// rename_file for names as written (no case-insensitive lookup).
bool replace_file(const std::string& from, const std::string& to);
// The bytes to a temporary file beside path (as written) that replaces path
// only when whole; on failure path is as it was and the temporary file gone
// (dos_error_code() says why).
bool write_whole_file(const std::string& path, const void* bytes, size_t size);

// Temporary files are named ".NAME.~PID-N.tmp" beside their target NAME, PID
// the run that made them. They are never listed by find_files; those of a run
// that has ended are removed when the next one is made in their directory.
bool is_temporary_name(const std::string& name);

// The new content of a file, written under a temporary name beside it (made
// exclusively, never through a link) and put in place only when complete.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();  // removes the temporary file unless it was put in place
    // Makes the temporary file for target (the name as written); false when
    // target may not be written (write_protected) or nothing can be made
    // beside it (dos_error_code() says why).
    bool create(const std::string& target);
    File& file() { return file_; }
    const std::string& path() const { return path_; }
    // Closes the file and renames it over the target, which keeps its
    // permissions; false when either fails, and then the target is as it was.
    bool put_in_place();
    // Closes and removes the temporary file (the error code kept).
    void discard();

private:
    File file_;
    std::string target_, path_;
};

// A second name for the file at path, made exclusively beside it under a
// temporary name (a hard link), so that it can be put back after path was
// replaced; "" when none can be made.
std::string link_aside(const std::string& path);

// Both name one existing file (the same device and inode), through links too.
bool same_file(const std::string& a, const std::string& b);
// There is a file at path (as written) that may not be written: no write
// permission for anyone, or none for this user.
bool write_protected(const std::string& path);
// The whole file when it can be read and holds at most max_bytes; else
// nullopt and why not ("ist mit N Bytes zu groß", or why_not_readable).
std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes, std::string& why);
// A save could replace path (write_whole_file): its folder takes new files
// and path is not write_protected.
bool can_replace(const std::string& path);
bool make_directory(const std::string& path);
// A new directory only this user may enter, named by pattern with its
// trailing XXXXXX replaced (mkdtemp); false when none could be made.
bool make_private_directory(std::string& pattern);
// make_directory with the missing parents.
bool make_directories(const std::string& path);
bool directory_exists(const std::string& path);  // through read_path
// The first of Stem0001Ext ... Stem9999Ext under which Prefix (a directory
// with its separator, or "") holds nothing, in any case; "" when all are taken.
std::string first_free_name(const std::string& Prefix, const std::string& Stem, const std::string& Ext);
// Makes an empty file under that name, exclusively and never through a link,
// so that no other run takes it; the name, or "" when nothing could be made
// (dos_error_code() says why).
std::string claim_free_name(const std::string& Prefix, const std::string& Stem, const std::string& Ext);

// ---------------------------------------------------------------- test support

// Headless: append script lines to the timeline (same syntax as --script).
void script_append(const std::string& text);
// Headless: the timeline has delivered everything (a quit is then pending).
bool script_finished();

}  // namespace platform
