// Every program run with a call it does not take, on a file that is not
// there, or without a display: its exit code, what it says on stderr, and
// nothing left behind.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the built programs through the shell and checks how they end. Each Call row becomes one
// command line, whose exit status, stderr and leftover files are compared with what the row
// expects. The rows share one working directory holding only the file datei, so a row that changes
// it also upsets the rows after it. A second test runs mkdata with its two informational options
// in an empty directory.
struct Call {
    std::string program, args;
    int code;
    std::string says;  // a piece of stderr
};

TEST(Programs, RefuseWrongCallsAndNameMissingFiles) {
    test::TempDir tmp;
    // A plain file with one known byte. Rows use it as an input, as an output that must not be
    // overwritten, and as a false directory in paths such as datei/x.rec.
    test::write_file("datei", {1});
    // Captured output goes beside the temporary directory, not into it, or the listing after each
    // run would find it: for /tmp/abc the file is /tmp/abc.out.
    const fs::path out = fs::path(tmp.path()).parent_path() / (fs::path(tmp.path()).filename().string() + ".out");
    // Read or written, a pipe is refused at once.
    const std::string pipe = tmp.path() + ".pipe";
    // Nothing ever opens the other end, so a program that did a blocking open on the pipe would
    // hang the test. Without the pipe the rows naming it would check a missing file instead, hence
    // the assert.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Code 2 goes with calls that are refused as such, code 1 with files, folders or a display
    // that cannot be had. The args are pasted into a shell command, so quotes inside them, as
    // around *.pic, are taken off by the shell.
    const Call calls[] = {
        {"tak_jr", "--bogus", 2, "tak_jr: unbekannte Option --bogus\nAufruf: tak_jr"},
        {"tak_jr", "a.lvl b.lvl", 2, "tak_jr: nur eine Datei\nAufruf: tak_jr"},
        {"tak_jr", "--editor --editor", 2, "tak_jr: --editor doppelt\n"},
        {"tak_jr", "--editor a.lvl b.lvl", 2, "tak_jr: zu viele Argumente\n"},
        {"tak_jr", "a.lvl --headless", 2, "tak_jr: --headless: Optionen stehen vor der Datei\n"},
        {"auftakt", "-x", 2, "auftakt: unbekannte Option -x\n"},
        {"auftakt", "fall.mon", 2, "auftakt: zu viele Argumente\n"},
        {"tilecut", "", 2, "tilecut: Argument fehlt\nTILECUT Name (Joker sind erlaubt)\n"},
        {"tilecut", "--bogus a.pic", 2, "tilecut: unbekannte Option --bogus\n"},
        {"tilecut", "--headless fehlt.pic", 1, "tilecut: fehlt.pic gibt es nicht"},
        // The tools take names where they run, never from the shipped set.
        {"tilecut", "--headless ground.pic", 1, "tilecut: ground.pic gibt es nicht"},
        {"tilecut", "--headless '*.pic'", 1, "tilecut: *.pic gibt es nicht"},
        {"tak_jr", "", 1, "tak_jr: Keine Anzeige gefunden; ohne Fenster läuft das Programm mit --headless.\n"},
        {"auftakt", "", 1, "auftakt: Keine Anzeige gefunden"},
        {"tilecut", "fehlt.pic", 1, "tilecut: Keine Anzeige gefunden"},
        {"tak_jr", "--script fehlt.txt", 1, "tak_jr: fehlt.txt lässt sich nicht lesen: Datei nicht gefunden.\n"},
        {"auftakt", "--headless --replay datei/x.rec", 1,
         "auftakt: datei/x.rec lässt sich nicht lesen: Pfad nicht gefunden."},
        {"tak_jr", "--headless --record datei", 1,
         "Aufnahme nicht angelegt: datei gibt es schon und ist keine Aufnahme."},
        {"tak_jr", "--headless --record " + pipe, 1,
         "Aufnahme nicht angelegt: " + pipe + " ist keine Datei, sondern eine Pipe.\n"},
        {"tak_jr", "--headless --script " + pipe, 1, "tak_jr: " + pipe + " ist keine Datei, sondern eine Pipe.\n"},
        {"lvltool", "info " + pipe, 1, "lvltool: Level " + pipe + " ist keine Datei, sondern eine Pipe.\n"},
        {"lvltool", "render datei ./datei", 2,
         "lvltool: ./datei ist dieselbe Datei wie die Eingabe datei; nichts geschrieben.\n"},
        {"pictool", "topng datei datei", 2,
         "pictool: datei ist dieselbe Datei wie die Eingabe datei; nichts geschrieben.\n"},
        {"mkdata", "", 2, "mkdata: Argument fehlt\nAufruf: mkdata"},
        {"mkdata", "--bogus", 2, "mkdata: unbekannte Option --bogus\n"},
        {"mkdata", "a b", 2, "mkdata: zu viele Argumente\n"},
        {"mkdata", "datei/daten", 1, "mkdata: Verzeichnis datei/daten lässt sich nicht anlegen"},
        {"lvltool", "", 2, "lvltool: Argument fehlt\n"},
        {"lvltool", "--bogus info a.lvl", 2, "lvltool: unbekannte Option --bogus\n"},
        {"lvltool", "info fehlt.lvl", 1, "lvltool: Level fehlt.lvl lässt sich nicht lesen: Datei nicht gefunden."},
        {"lvltool", "frob a b", 2, "lvltool: unbekannter Befehl frob\nlvltool - "},
        {"lvltool", "info a b", 2, "lvltool: falsche Argumente für info\nlvltool - "},
        {"pictool", "frob a b", 2, "pictool: unbekannter Befehl frob\npictool - "},
    };
    // The checks inside are EXPECTs, so one failing row does not keep the others from running.
    for (const Call& c : calls) {
        SCOPED_TRACE(c.program + " " + c.args);
        // The variables are removed for the child only, so the rows about a missing display hold
        // on a desktop as well, and a video driver set by the caller cannot stand in for one.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                    std::string(LUMA_BUILD_DIR) + "/" + c.program + " " + c.args + " >'" +
                                    out.string() + "' 2>'" + out.string() + ".err'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code. Anything but a normal exit becomes
        // -1, which no row expects.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code);
        EXPECT_NE(test::read_text(out.string() + ".err").find(c.says), std::string::npos)
            << test::read_text(out.string() + ".err");
        // A refused call must keep stdout empty; for code 1 stdout is left unchecked.
        if (c.code == 2) {
            EXPECT_EQ(test::read_text(out.string()), "");
        }
        // Nothing made in the directory the program ran in.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename().string());
        // The order of a directory listing is unspecified, which does not matter with a single
        // expected name.
        EXPECT_EQ(left, std::vector<std::string>{"datei"});
        // The name alone would not show that a row such as "topng datei datei" had overwritten its
        // input.
        EXPECT_EQ(test::read_file("datei"), std::vector<Byte>{1});
    }
    // These three lie outside the temporary directory, so they are removed one by one.
    fs::remove(out);
    fs::remove(out.string() + ".err");
    fs::remove(pipe);
}

// The common options of mkdata answer without drawing anything.
TEST(Programs, MkdataHelpAndVersionMakeNoFolders) {
    test::TempDir tmp;
    for (const char* option : {"--help", "--version"}) {
        const std::string command = std::string(LUMA_BUILD_DIR) + "/mkdata " + option + " >/dev/null 2>&1";
        // A raw status of 0 already means a normal exit with code 0, so it needs no unpacking
        // here.
        EXPECT_EQ(std::system(command.c_str()), 0) << option;
        // No datei is written in this test, so the directory has to be entirely empty after each
        // option.
        EXPECT_TRUE(fs::is_empty(".")) << option;
    }
}

}  // namespace
