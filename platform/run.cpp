// A program's run: common options, start, the ways out, exit procedures.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/data_dir.h"
#include "platform/pad.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace platform {
namespace {

// A program that is no tool also ends with 2 after run error 2, so the code alone does not prove a
// wrong call.
constexpr int kUsageError = 2;
// The same value as kFailed: only the text on stderr tells the two apart.
constexpr int kNoData = 1;
constexpr int kFailed = 1;
constexpr int kSignalled = 128;  // + the signal's number

constexpr const char* kCommonOptions =
    "Gemeinsame Optionen (vor den eigenen Argumenten):\n"
    "  --headless       ohne Fenster und Ton; der Bildschirm liegt im Speicher\n"
    "                   (ohne Anzeige geht es nur so)\n"
    "  --script DATEI   Eingaben aus DATEI (key, press, release, down, up, type,\n"
    "                   char, mouse, button, clock, wait, shot, quit); schaltet\n"
    "                   --headless ein. shot NAME.png schreibt in das Verzeichnis,\n"
    "                   in dem das Programm arbeitet (ein Name ohne Verzeichnis;\n"
    "                   eine Datei, die der Lauf nicht selbst schrieb, bleibt, und\n"
    "                   das Bild bekommt die nächste freie Nummer). Nach der\n"
    "                   letzten Zeile endet das Programm, sobald es alle Zeichen\n"
    "                   des Skripts gelesen hat; Zeichen, die es 1 s (Skriptzeit)\n"
    "                   nach der letzten Zeile oder dem zuletzt gelesenen Zeichen\n"
    "                   noch nicht gelesen hat, verfallen, und es endet.\n"
    "  --record DATEI   schreibt jede Eingabe als Skript nach DATEI (eine Aufnahme;\n"
    "                   ersetzt nur eine frühere Aufnahme)\n"
    "  --replay DATEI   spielt eine Aufnahme im Fenster ab, mit --headless so\n"
    "                   schnell es geht; Umschalt+Esc beendet die Wiedergabe im\n"
    "                   Fenster, und es geht von Hand weiter\n"
    "  --heap BYTES     Größe des Heaps (bei --replay gilt der aufgenommene)\n"
    "  --scale N        Fenster N-fach vergrößert (Vorgabe 3)\n"
    "  --fullscreen     Vollbild (F11 schaltet um, F12 macht ein Bildschirmfoto)\n"
    "  --help           diese Hilfe\n"
    "  --version        Name und Version\n";


std::optional<long> number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number: "12x" stops at x and is refused, and so is an empty text,
    // where end stays at the start.
    if (end == text || *end != '\0') return std::nullopt;
    return value;
}

void print_help(const ProgramInfo& info) {
    // usage may be null or empty, and then the help begins with the next part that applies.
    if (info.usage && *info.usage) std::printf("%s\n", info.usage);
    if (!info.data_files.empty()) std::printf("%s\n", data_order_text(info.data_files).c_str());
    std::fputs(kCommonOptions, stdout);
    if (!info.tool) std::printf("\n%s", pad_help_text().c_str());
}

// A call the program does not take: what is wrong, then the usage.
void refuse_call(const ProgramInfo& info, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", info.name, what.c_str());
    const std::string usage =
        info.usage && *info.usage ? info.usage : "Aufruf: " + std::string(info.name) + " [Optionen]";
    // back() needs a non-empty string, which holds here: an empty usage was replaced by the
    // "Aufruf:" line.
    std::fprintf(stderr, "%s%s", usage.c_str(), usage.back() == '\n' ? "" : "\n");
}

// A lone "-" is no option and counts as an ordinary argument.
bool is_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

bool is_own_option(const ProgramInfo& info, const std::string& arg) {
    return std::find(info.own_options.begin(), info.own_options.end(), arg) != info.own_options.end();
}

// The program's file arguments as whole paths, its own options as they are.
std::vector<std::string> whole_paths(const ProgramInfo& info, std::vector<std::string> args) {
    for (std::string& arg : args)
        if (!is_own_option(info, arg)) {
            // The error_code form does not throw for a failing path; the argument then stays as it
            // was typed.
            std::error_code ec;
            const std::filesystem::path path = std::filesystem::absolute(arg, ec);
            // Normalising is purely textual: /a/b/../c becomes /a/c without a look at the disk.
            if (!ec) arg = path.lexically_normal().string();
        }
    return args;
}

// The program's own arguments, counted against what it takes: a program
// with file arguments takes one file and each of its options once.
std::optional<std::string> wrong_count(const ProgramInfo& info, const std::vector<std::string>& args) {
    const int count = int(args.size());
    // Checked before the counts, so that a common option typed after the file gets this hint and
    // not "zu viele Argumente".
    if (info.file_args)
        for (const std::string& arg : args)
            if (is_option(arg) && !is_own_option(info, arg)) return arg + ": Optionen stehen vor der Datei";
    if (count < info.min_args) return std::string("Argument fehlt");
    // kAnyCount switches off the upper limit only; min_args has been checked by then.
    if (info.max_args != kAnyCount && count > info.max_args) return std::string("zu viele Argumente");
    if (!info.file_args) return std::nullopt;
    for (const std::string& option : info.own_options)
        if (std::count(args.begin(), args.end(), option) > 1) return option + " doppelt";
    // Whatever is not an own option counts as a file here, as foreign options were refused above.
    const auto files =
        std::count_if(args.begin(), args.end(), [&](const std::string& a) { return !is_own_option(info, a); });
    if (files > 1) return std::string("nur eine Datei");
    return std::nullopt;
}

// What parse() hands to run(). When exit_code is set, 0 included, run() returns it before anything
// is started, and the other fields do not matter.
struct Parsed {
    Options options;
    std::vector<std::string> args;
    std::optional<int> exit_code;  // set when the run ends here
};

// Takes the common options in front of the program's own arguments.
Parsed parse(int argc, char** argv, const ProgramInfo& info) {
    Parsed p;
    p.options.title = info.name;
    // A tool runs headless and without the console; no option here turns its window on.
    p.options.headless = info.tool;
    p.options.console = !info.tool;
    int i = 1;
    const auto value = [&](const char* option) -> const char* {
        // Moves i onto the value, so the loop's own ++i then goes past it. The next argument is
        // taken whatever it looks like, even with a leading dash.
        if (i + 1 < argc) return argv[++i];
        std::fprintf(stderr, "%s: %s braucht einen Wert\n", info.name, option);
        p.exit_code = kUsageError;
        return nullptr;
    };
    // A number from low to high, both included. Nothing comes back if the value is missing or
    // wrong; the message is out by then and exit_code is set, which ends the loop.
    const auto count = [&](const char* option, long low, long high) -> std::optional<long> {
        const char* text = value(option);
        if (!text) return std::nullopt;
        const std::optional<long> n = number(text);
        if (n && *n >= low && *n <= high) return n;
        std::fprintf(stderr, "%s: ungültiger Wert für %s: %s\n", info.name, option, text);
        p.exit_code = kUsageError;
        return std::nullopt;
    };
    // Ends at the first argument that is not a common option. In "--scale 2 a.dat --headless" the
    // scale is taken, while a.dat and --headless both go to the program's own arguments.
    for (; i < argc && !p.exit_code; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            p.options.headless = true;
        } else if (arg == "--fullscreen") {
            p.options.fullscreen = true;
        } else if (arg == "--script") {
            if (const char* file = value("--script")) p.options.script = file;
        } else if (arg == "--record") {
            if (const char* file = value("--record")) p.options.record = file;
        } else if (arg == "--replay") {
            if (const char* file = value("--replay")) p.options.replay = file;
        } else if (arg == "--heap") {
            // The upper bound INT32_MAX lets the cast to int32_t keep the value.
            if (const auto n = count("--heap", 0, INT32_MAX)) p.options.heap = int32_t(*n);
        } else if (arg == "--scale") {
            if (const auto n = count("--scale", 1, 16)) p.options.scale = int(*n);
        } else if (arg == "--help") {
            print_help(info);
            // Ends the loop, so arguments after --help are not looked at.
            p.exit_code = 0;
        } else if (arg == "--version") {
            std::printf("%s %s\n", info.name, info.version);
            p.exit_code = 0;
        } else if (arg == "--") {
            // Steps over the "--" itself, so that it does not become an argument of the program.
            ++i;
            break;
        } else if (is_own_option(info, arg)) {
            // Tested before is_option(), or the program's own options would be refused as unknown.
            break;
        } else if (is_option(arg)) {
            refuse_call(info, "unbekannte Option " + arg);
            p.exit_code = kUsageError;
        } else {
            break;
        }
    }
    for (; i < argc; ++i) p.args.emplace_back(argv[i]);
    // Returns before the count, so that --help works without the arguments the program otherwise
    // needs.
    if (p.exit_code) return p;
    if (const std::optional<std::string> wrong = wrong_count(info, p.args)) {
        refuse_call(info, *wrong);
        p.exit_code = kUsageError;
    }
    return p;
}

// Runs the exit procedure chain; a halt inside it sets the exit code.
int exit_chain(int code) {
    // Runs until ExitProc is null: an exception from one procedure leaves the loop going for those
    // still linked. If several of them set a code, the last one counts, and a QuitRequest leaves
    // it as it is.
    while (ExitProc != nullptr) {
        try {
            run_exit_procedures();
        } catch (const Halt& h) {
            code = h.code;
        } catch (const RunError& e) {
            std::fprintf(stderr, "%s\n", run_error_text(e.code, e.file).c_str());
            code = e.code;
        } catch (const QuitRequest&) {
        }
    }
    return code;
}

// Starts the machine: 0 when it runs, else the exit code (the reason on stderr).
int start(const Parsed& p, const ProgramInfo& info) {
    // A wrong argument ends with 2, the code for a wrong call, and a failure of the machine with
    // 1. Script::parse reports a bad line as invalid_argument, so that type belongs with the wrong
    // calls. Other exceptions pass through.
    try {
        init(p.options);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s: %s\n", info.name, e.what());
        return kUsageError;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s: %s\n", info.name, e.what());
        return kFailed;
    }
    // Comes after init() has succeeded, so run() can return a failed start's code without calling
    // stop().
    detail::catch_end_signals();
    return 0;
}

void stop() {
    // The reverse order of start(): the end signals are let go only after the machine is down.
    shutdown();
    detail::release_end_signals();
}

// How a run ended from outside, for the recording's last line; "" when it did not.
std::string outside_end() {
    // A signal goes before a lost window, the same order as in outside_end_code(), so that the
    // recording's last line and the exit code name the same cause.
    switch (detail::caught_end_signal()) {
        case 0: break;
        case SIGINT: return "Strg+C";
        case SIGHUP: return "SIGHUP";
        case SIGTERM: return "SIGTERM";
        default: return "Signal " + std::to_string(detail::caught_end_signal());
    }
    return detail::window_lost().empty() ? "" : "Fenster verloren";
}

// The exit code of a run that a signal or the lost window ended: 128 + the
// signal's number, or 1 with the reason on stderr.
int outside_end_code(const ProgramInfo& info, int code) {
    // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143. A signal replaces whatever code the
    // program returned.
    if (const int signal = detail::caught_end_signal()) return kSignalled + signal;
    if (detail::window_lost().empty()) return code;
    std::fprintf(stderr, "%s: %s; das Programm endet.\n", info.name, detail::window_lost().c_str());
    return kFailed;
}

// A recording from another version is played anyway, with a note.
void note_replay_version(const ProgramInfo& info) {
    const ScriptSettings& settings = detail::script_settings();
    const std::string program = std::string(info.name) + " " + info.version;
    // Compares name and version as one string, built the same way as the one run() gives to
    // start_recording(). A script without a program line leaves it empty and gets no note.
    if (!settings.program.empty() && settings.program != program)
        std::fprintf(stderr, "%s: Aufnahme von %s, dies ist %s: sie wird trotzdem abgespielt.\n", info.name,
                     settings.program.c_str(), program.c_str());
}

}  // namespace

// The German text for a run error's number. It does not return null: numbers that are not listed
// get the default text, so run_error_text() can append the result unchecked.
const char* error_meaning(int code) {
    switch (code) {
        case 2: return "Datei nicht gefunden";
        case 3: return "Pfad nicht gefunden";
        case 4: return "Zu viele offene Dateien";
        case 5: return "Zugriff verweigert";
        case 6: return "Ungültiges Datei-Handle";
        case 12: return "Ungültiger Dateizugriffscode";
        case 15: return "Ungültige Laufwerksnummer";
        case 16: return "Aktuelles Verzeichnis kann nicht entfernt werden";
        case 17: return "Umbenennen über Laufwerke hinweg nicht möglich";
        case 18: return "Keine weiteren Dateien";
        case 100: return "Lesefehler auf Datenträger";
        case 101: return "Schreibfehler auf Datenträger";
        case 102: return "Datei nicht zugeordnet";
        case 103: return "Datei nicht geöffnet";
        case 104: return "Datei nicht zum Lesen geöffnet";
        case 105: return "Datei nicht zum Schreiben geöffnet";
        case 106: return "Ungültiges numerisches Format";
        case 150: return "Datenträger schreibgeschützt";
        case 151: return "Unbekannte Einheit";
        case 152: return "Laufwerk nicht bereit";
        case 153: return "Unbekannter Befehl";
        case 154: return "CRC-Fehler in den Daten";
        case 155: return "Ungültige Länge der Laufwerksanforderung";
        case 156: return "Positionierfehler auf Datenträger";
        case 157: return "Unbekannter Datenträgertyp";
        case 158: return "Sektor nicht gefunden";
        case 159: return "Drucker ohne Papier";
        case 160: return "Fehler beim Schreiben auf ein Gerät";
        case 161: return "Fehler beim Lesen von einem Gerät";
        case 162: return "Hardwarefehler";
        case 200: return "Division durch Null";
        case 201: return "Bereichsüberschreitung";
        case 202: return "Stapelüberlauf";
        case 203: return "Heap-Überlauf";
        case 204: return "Ungültige Zeigeroperation";
        case 205: return "Gleitkommaüberlauf";
        case 206: return "Gleitkommaunterlauf";
        case 207: return "Ungültige Gleitkommaoperation";
        default: return "Unbekannter Fehler";
    }
}

std::string run_error_text(int code, const std::string& file) {
    // Code 2 with the file A.DAT gives "Laufzeitfehler 2: Datei nicht gefunden (A.DAT)"; without a
    // file the brackets are left out.
    std::string text = "Laufzeitfehler " + std::to_string(code) + ": " + error_meaning(code);
    if (!file.empty()) text += " (" + file + ")";
    return text;
}

// Takes a program from its command line to its exit code. The order matters: parse, start the
// machine, find the data, settle the arguments, start recording, run the body, then end the
// recording, choose the code, run the exit procedures and stop. Once start() has succeeded, each
// return has to go through stop().
int run(int argc, char** argv, const ProgramInfo& info, ProgramBody body) {
    Parsed p = parse(argc, argv, info);
    if (p.exit_code) return *p.exit_code;
    if (const int failed = start(p, info)) return failed;
    std::optional<DataDirs> data_dirs;
    // The assignment in the condition runs only for a program with data files; for others
    // data_dirs stays empty, which the choice before body() relies on.
    if (!info.data_files.empty() && !(data_dirs = locate_data_dirs(info.name, info.data_files))) {
        stop();
        return kNoData;
    }
    if (!p.options.replay.empty()) note_replay_version(info);
    if (info.file_args) {
        // A replay without arguments repeats the recorded run's.
        if (p.args.empty() && !p.options.replay.empty()) p.args = detail::script_settings().args;
        // Has to happen before enter_data_dirs(), while relative names still refer to the
        // directory the user started in. Paths taken from a replay go through it too.
        p.args = whole_paths(info, p.args);
    }
    const bool recording = !p.options.record.empty();
    // Also before enter_data_dirs(), so a relative recording name refers to the start directory.
    // The arguments are passed after whole_paths() has completed them, and an empty list stands
    // for a program without file arguments.
    if (recording && !detail::start_recording(p.options.record, std::string(info.name) + " " + info.version,
                                              info.file_args ? p.args : std::vector<std::string>{})) {
        stop();
        return kFailed;
    }
    int code = 0;
    bool quit = false;
    std::optional<RunError> error;
    try {
        // After the script was read where the program started.
        if (data_dirs)
            enter_data_dirs(*data_dirs);
        else
            set_shipped_dir("");
        code = body(p.args);
    } catch (const QuitRequest&) {
        // Asking to quit is a normal end with 0, but outside_end_code() below can still replace it
        // if a signal or a lost window was behind it.
        code = 0;
        quit = true;
    } catch (const Halt& h) {
        code = h.code;
    } catch (const RunError& e) {
        // Kept for later: its text is needed for the recording's last line and again for stderr,
        // after text mode is back.
        error = e;
        code = info.tool ? kFailed : e.code;  // our tools end with 1 on every failure, the line says why
    }
    const std::string outside = outside_end();
    if (recording) {
        // The most telling reason wins: a run error, then a signal or lost window, then a quit,
        // and last the plain exit code. The quit flag goes along separately, so a run that was
        // asked to quit is marked as such whatever the text says.
        detail::end_recording(error              ? "Ende: " + run_error_text(error->code, error->file)
                              : !outside.empty() ? "Ende: " + outside
                              : quit             ? std::string("Ende: beendet")
                                                 : "Ende: Code " + std::to_string(code),
                              quit);
        // A lost recording turns success into 1 but does not hide a code that already reports
        // something.
        if (detail::recording_failed() && code == 0) code = kFailed;
    }
    // A run error keeps its own code even if a signal arrived as well.
    if (!error) code = outside_end_code(info, code);
    if (detail::rescue_failed() && code == 0) code = kFailed;
    // Text mode returns before the error line is printed and before the exit procedures run.
    if (video_mode() != kModeText) set_video_mode(kModeText);
    if (error) std::fprintf(stderr, "%s\n", run_error_text(error->code, error->file).c_str());
    // Exit procedures have the last word: a Halt or RunError in one replaces the code chosen
    // above.
    code = exit_chain(code);
    std::fflush(stdout);
    stop();
    return code;
}

}  // namespace platform
