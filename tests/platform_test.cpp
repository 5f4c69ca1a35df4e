/*
 * Exercises the platform layer through its own interface: scripted input on a virtual clock, the
 * SDL backend on a dummy video driver, picture scaling, file access, the heap budget and whole
 * program runs with recording and replay. Input travels from script lines or pushed SDL events to
 * two outlets, scan code bytes for the keyboard vector and characters for read_key, and the tests
 * compare both. Plain function pointers serve as callbacks and program bodies, so they report
 * through namespace variables such as key_bytes, exits and run_args, which have to be reset before
 * a test relies on them. A wait may throw QuitRequest once the input is used up, and several loops
 * here have no other way out.
 */
#include <SDL2/SDL.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/keymap.h"
#include "platform/present.h"
#include "platform/sdl/sdl_keys.h"
#include "tests/test_support.h"

namespace {

using platform::QuitRequest;

// Every byte that reaches the keyboard vector.
std::string key_bytes;
// Both fixtures install this as the keyboard vector. Appending keeps the order of arrival, so a
// test can compare a whole sequence of make and break codes in hex.
void record_key_byte(Byte b) { key_bytes += static_cast<char>(b); }

// Each key_pressed call also takes in what has become due, so one call of this function both
// delivers pending input and drains it. A cursor key adds two characters, 0 and its scan code, so
// expected strings holding one need an explicit length.
std::string read_available_chars() {
    std::string chars;
    while (platform::key_pressed()) chars += static_cast<char>(platform::read_key());
    return chars;
}

// key_bytes is a namespace variable and outlives a test, so it is emptied before the vector that
// fills it is installed. A test that calls init itself and wants the bytes installs the vector
// again.
class Script : public test::Headless {
protected:
    void SetUp() override {
        test::Headless::SetUp();
        key_bytes.clear();
        platform::set_key_vector(record_key_byte);
    }
};

// The held state of cursor right, as a keyboard handler sees it.
bool right_held = false;
// True only between an E0 byte and the byte after it, because the two arrive in separate calls.
bool right_prefix = false;
// Follows one key through its byte pairs: E0 4D sets right_held, E0 CD clears it. A 4D without E0
// comes from the numeric keypad and leaves the state as it was.
void track_right(Byte b) {
    if (b == 0xE0) {
        right_prefix = true;
        return;
    }
    // Masking with 0x7F folds make and break code together: CD & 7F is 4D, and CD being 0x80 or
    // more means released.
    if (right_prefix && (b & 0x7F) == 0x4D) right_held = b < 0x80;
    // Cleared after any byte but E0, so that a prefix counts for the next byte alone.
    right_prefix = false;
}

// Ten frames of 30 ms fill the 300 ms between press and release. They start at 0, 30 and so on up
// to 270 ms; the eleventh pass, at 300 ms, ends in the quit before it is counted.
TEST_F(Script, KeyHeldThreeHundredMillisecondsLastsTenFrames) {
    right_held = false;
    platform::set_key_vector(track_right);
    // The lines only enter the queue here; the release is due at 300 ms on the virtual clock, not
    // in real time.
    platform::script_append("press Right\nwait 300\nrelease Right\n");
    int held_frames = 0;
    int frames = 0;
    platform::timer_set(30);
    try {
        // The loop has no exit of its own. It ends when the script is used up and a call throws
        // QuitRequest, which skips the ++frames of the unfinished pass.
        for (;; ++frames) {
            platform::timer_reset();
            if (right_held) ++held_frames;
            while (platform::key_pressed()) platform::read_key();  // the game empties the buffer
            // The body can stay empty because polling moves the virtual clock on. With a clock
            // that stood still between polls this would never end.
            while (!platform::timer_done()) {
            }
        }
    } catch (const QuitRequest&) {
    }
    EXPECT_EQ(held_frames, 10);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(platform::ticks_ms(), 300u);
}

// Lines without a wait between them share one moment. The first read delivers that whole moment,
// so the key bytes of lines further down are there before their characters have been read.
TEST_F(Script, LinesOfOneMomentArriveTogetherInOrder) {
    platform::script_append(
        "# a comment\nkey A\npress Left Shift\nkey B\nrelease Left Shift\n"
        "type x#ä\nkey Up\nwait 500\nkey Return\n");
    EXPECT_EQ(platform::read_key(), 'a');
    // key A gives 1E 9E, Shift and B give 2A 30 B0 AA, and Up gives E0 48 E0 C8. The type line
    // adds nothing, since it produces characters without scan codes.
    EXPECT_EQ(test::hex(key_bytes), "1E 9E 2A 30 B0 AA E0 48 E0 C8");
    EXPECT_EQ(platform::ticks_ms(), 0u);
    std::string chars;
    for (int i = 0; i < 6; ++i) chars += static_cast<char>(platform::read_key());
    // B is a capital because Shift was held when it was typed, 84 is the code page 437 form of the
    // umlaut, and Up reads as 0 and H. The length 6 is needed because the literal holds a zero
    // byte.
    EXPECT_EQ(chars, std::string("Bx#\x84\0H", 6));
    EXPECT_EQ(platform::ticks_ms(), 0u);
    // Nothing is due: waiting for input jumps the clock to the next line.
    EXPECT_EQ(platform::read_key(), '\r');
    EXPECT_EQ(platform::ticks_ms(), 500u);
}

// A control character is the letter's place in the alphabet: Z is 26, hex 1A, Y is 25, hex 19, and
// A is 1. After the release the same key types a plain z again, and a digit under Ctrl stays a
// digit in a script.
TEST_F(Script, CtrlWithALetterTypesItsControlCharacter) {
    platform::script_append(
        "press Left Ctrl\nkey Z\nkey Y\nrelease Left Ctrl\nkey Z\n"
        "press Right Ctrl\nkey A\nkey 1\nrelease Right Ctrl\n");
    std::string chars;
    for (int i = 0; i < 5; ++i) chars += static_cast<char>(platform::read_key());
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the 1 would become part of the escape before it.
    EXPECT_EQ(chars,
              "\x1a\x19z\x01"
              "1");
}

// Ctrl with a key types the control character of the letter the keyboard
// layout puts there; where the layout has no letter a..z, the US layout's.
TEST(KeyChars, CtrlFollowsTheLayoutsLetter) {
    using platform::Key;
    // One row per layout. The low five bits of a letter give its control character, for z as for
    // Z: 7A and 5A both end in 1A. The Cyrillic row falls back on the US letter of the key, while
    // the umlaut row types nothing, as the US layout has no letter on that key either.
    const struct {
        const char* layout;
        Key key;
        // The character the layout puts on the key, 0 when there is none to go by.
        char32_t symbol;
        // A std::string rather than a C string, because the cursor key row starts with a zero byte
        // and would otherwise compare as empty.
        std::string chars;
    } kCases[] = {
        {"US", Key::Z, 'z', "\x1a"},
        {"US", Key::Z, 0, "\x1a"},
        {"QWERTZ Z", Key::Y, 'z', "\x1a"},
        {"QWERTZ Y", Key::Z, 'y', "\x19"},
        {"AZERTY A", Key::Q, 'a', "\x01"},
        {"AZERTY Q", Key::A, 'q', "\x11"},
        {"AZERTY W", Key::Z, 'w', "\x17"},
        {"AZERTY Z", Key::W, 'z', "\x1a"},
        {"AZERTY M", Key::Semicolon, 'm', "\r"},
        {"Shift or Caps Lock", Key::Y, 'Z', "\x1a"},
        {"Cyrillic", Key::Z, U'я', "\x1a"},
        {"German umlaut", Key::Semicolon, U'ö', ""},
        {"digit", Key::Digit1, '1', ""},
        {"cursor key", Key::Left, 0, std::string("\0K", 2)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(platform::key_chars(c.key, {false, true, true}, false, c.symbol), c.chars);
    }
}

// A program may poll without ever blocking. The polls themselves have to bring the clock to 100
// ms, or the loop would spin forever.
TEST_F(Script, PollingInALoopReachesTheNextLine) {
    platform::script_append("wait 100\ntype x\n");
    while (!platform::key_pressed()) {
    }
    EXPECT_EQ(platform::read_key(), 'x');
    EXPECT_EQ(platform::ticks_ms(), 100u);
    // The script is over and its one character has been read, so a further poll quits instead of
    // answering false for good.
    EXPECT_THROW(platform::key_pressed(), QuitRequest);
}

// A delay does not jump over lines that fall inside it. The moments are 0, 40 and 80 ms, and the
// delays end at 50 and 80, so the second one ends exactly on a line, which still counts.
TEST_F(Script, WaitingForTimeDeliversLinesOnTheWay) {
    platform::script_append("mouse 10 -5\nwait 40\nbutton left\nwait 40\nbutton none\nmouse -500 500\n");
    // The script's mouse lines are relative movements, so a starting point is set first: 160 + 10
    // is 170 and 100 - 5 is 95.
    platform::mouse_set(160, 100);
    Integer x, y, buttons;
    platform::mouse_read(x, y, buttons);
    EXPECT_EQ(x, 170);
    EXPECT_EQ(y, 95);
    platform::delay(50);
    platform::mouse_read(x, y, buttons);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(platform::ticks_ms(), 50u);
    platform::delay(30);
    platform::mouse_read(x, y, buttons);
    EXPECT_EQ(buttons, 0);
    // The position is held inside the 320 x 200 screen: 170 - 500 stops at 0 and 95 + 500 stops at
    // 199.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 199);
}

TEST_F(Script, NextWaitAfterTheLastLineQuits) {
    platform::script_append("type ab\n");
    EXPECT_EQ(platform::read_key(), 'a');
    // Both characters arrived with the first read, so the script may already count as finished
    // while b still waits. Only the two conditions together would mean that nothing is left.
    EXPECT_FALSE(platform::script_finished() && !platform::key_pressed());
    EXPECT_EQ(platform::read_key(), 'b');
    EXPECT_THROW(platform::read_key(), QuitRequest);
    EXPECT_TRUE(platform::quit_requested());
    // The quit is lasting: once it has been raised, a different kind of wait throws as well.
    EXPECT_THROW(platform::timer_done(), QuitRequest);

    platform::Options scripted;
    scripted.headless = true;
    scripted.script_text = "wait 100\nkey B\n";
    // A new init starts over, with the quit forgotten and the clock at 0, as the reading of 500
    // after the delay shows.
    platform::init(scripted);
    // The delay runs 400 ms past the last line without a quit, because b is still unread. Once it
    // has been read, a delay of 1 ms is enough to end the run.
    platform::delay(500);
    EXPECT_EQ(platform::ticks_ms(), 500u);
    EXPECT_EQ(platform::read_key(), 'b');
    EXPECT_THROW(platform::delay(1), QuitRequest);
    scripted.script_text = "type ab\n";
    platform::init(scripted);
    // The script types two letters but no Return, so the line can never be completed and the read
    // ends in a quit.
    EXPECT_THROW(platform::read_line(), QuitRequest);
    // A script of comments alone is over from the start, so the very first wait quits.
    scripted.script_text = "# nothing\n";
    platform::init(scripted);
    EXPECT_THROW(platform::delay(1), QuitRequest);
}

// A menu that reads a key, then clicks for 5 ms: the keys of one moment are
// all read before the script's end quits.
TEST_F(Script, KeysOfTheLastMomentAreAllReadBeforeTheEnd) {
    platform::script_append("key Down\nkey Down\nkey Return\n");
    std::string read;
    try {
        for (;;) {
            read += static_cast<char>(platform::read_key());
            // The wait after each character is the point of the test: the script has no lines left
            // here, yet unread characters must hold the quit back.
            platform::delay(5);
        }
    } catch (const QuitRequest&) {
    }
    // Each Down is two characters, 0 and hex 50, so the loop reads five times and waits in the
    // middle of a key. The wait after 0D finds nothing left and quits.
    EXPECT_EQ(test::hex(read), "00 50 00 50 0D");
}

// A program that reads only key bytes ends a second (virtual) after the last
// moment, or after it last read a character; the characters are dropped.
TEST_F(Script, CharactersLeftUnreadEndTheRunAfterASecond) {
    platform::script_append("wait 100\nkey A\nkey B\n");
    // The last line falls at 100 ms, so the second of grace ends at 1100. The waits reach 1000,
    // 1099 and 1100, which is still allowed; the next millisecond is not, and the clock stays at
    // 1100.
    platform::delay(1000);
    platform::delay(99);
    EXPECT_NO_THROW(platform::delay(1));
    EXPECT_THROW(platform::delay(1), QuitRequest);
    EXPECT_EQ(platform::ticks_ms(), 1100u);

    platform::Options scripted;
    scripted.headless = true;
    scripted.script_text = "key A\nkey B\n";
    platform::init(scripted);
    platform::delay(500);
    // Reading a at 500 ms starts the second anew, so the limit moves from 1000 to 1500 although b
    // is never read.
    EXPECT_EQ(platform::read_key(), 'a');
    platform::delay(999);
    EXPECT_NO_THROW(platform::delay(1));
    EXPECT_THROW(platform::delay(1), QuitRequest);
    EXPECT_EQ(platform::ticks_ms(), 1500u);
}

// The quit line falls at 90 ms, inside the second delay, which runs from 60 towards 120. The key
// after it plays no part.
TEST_F(Script, QuitLineQuitsAtItsMoment) {
    platform::script_append("wait 90\nquit\nkey A\n");
    platform::delay(60);
    EXPECT_THROW(platform::delay(60), QuitRequest);
}

// Without a script there is no last line to end the run, so delays and polls carry on. A blocking
// read has nothing to wait for and quits rather than hang.
TEST_F(Script, WithoutScriptTimePassesAndReadingQuits) {
    platform::delay(400);
    EXPECT_EQ(platform::ticks_ms(), 400u);
    EXPECT_FALSE(platform::key_pressed());
    EXPECT_THROW(platform::read_key(), QuitRequest);
}

// The moments on the clock the timed procedure ran at.
std::vector<uint64_t> timed_runs;
// Stores the clock as the procedure finds it, which tells a run at its own moment from a late one
// at the end of the wait.
void note_timed_run() { timed_runs.push_back(platform::ticks_ms()); }

// A blocking read wakes at the procedure's moment, which runs once; a later
// one waits behind the next line; cleared, it does not run.
TEST_F(Script, TheTimedProcedureRunsAtItsMomentInAWait) {
    timed_runs.clear();
    // x is due at 5000 ms and y at 6000. The last line, at 16000, keeps the script going so that
    // the delays further down do not end in a quit.
    platform::script_append("wait 5000\ntype x\nwait 1000\ntype y\nwait 10000\nbutton none\n");
    platform::set_timed_procedure(note_timed_run, 2000);
    EXPECT_EQ(platform::read_key(), 'x');
    EXPECT_EQ(platform::ticks_ms(), 5000u);
    // The clock stopped at 2000 on its way to 5000; a run caught up at the end of the wait would
    // have noted 5000. The braces make a list of one value, not 2000 elements.
    EXPECT_EQ(timed_runs, std::vector<uint64_t>{2000});

    // Set at 5000 ms for 7000, beyond the y at 6000, so the next read returns before the procedure
    // is due. The delay of 1000 then ends exactly on 7000, and that is enough to run it.
    platform::set_timed_procedure(note_timed_run, 7000);
    EXPECT_EQ(platform::read_key(), 'y');
    EXPECT_EQ(timed_runs.size(), 1u);
    platform::delay(1000);
    EXPECT_EQ(timed_runs, (std::vector<uint64_t>{2000, 7000}));

    platform::set_timed_procedure(note_timed_run, 8000);
    // A null procedure takes back the one set for 8000. The delay passes that moment, from 7000 to
    // 9000, and the count stays at 2.
    platform::set_timed_procedure(nullptr, 0);
    platform::delay(2000);
    EXPECT_EQ(timed_runs.size(), 2u);
}

TEST_F(Script, BadLinesAreRefusedWithTheirNumber) {
    // A wait beyond a day, or one the clock would wrap at, is refused.
    for (const char* line : {"key Nokey", "jump 3", "wait x", "mouse 1", "button middle", "shot", "wait -1",
                             "wait 86400001", "wait 18446744073709551616", "wait 5 s"}) {
        try {
            // The good line in front makes the bad one the second, so a parser that looks only at
            // the first line would not pass. A day is 86400000 ms, so 86400001 is the first wait
            // refused for its length, and 18446744073709551616 is 2 to the power of 64, one more
            // than 64 bits hold.
            platform::script_append(std::string("wait 1\n") + line + "\n");
            // Reached only when the line was accepted; a refusal leaves the block by the
            // exception.
            ADD_FAILURE() << line;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("Skriptzeile"), std::string::npos) << e.what();
        }
    }
}

// A shot names a plain .png file: a recording received with a bug report
// writes nowhere else.
TEST_F(Script, ShotsOutsideTheDirectoryOrNotPngAreRefusedWithTheirLine) {
    for (const char* line :
         {"shot ../x.png", "shot /tmp/x.png", "shot bilder/x.png", "shot level.lvl", "shot x.png.lvl", "shot .png"}) {
        try {
            platform::script_append(std::string("wait 1\n") + line + "\n");
            ADD_FAILURE() << line;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("Skriptzeile "), std::string::npos) << e.what();
            // The message has to quote the refused line itself, so that its writer can find it.
            EXPECT_NE(std::string(e.what()).find(line), std::string::npos) << e.what();
        }
    }
    // The ending counts in either case, so capital letters are no reason to refuse.
    EXPECT_NO_THROW(platform::script_append("shot Bild.PNG\n"));
}

// A shot keeps every file the run did not write: an existing name goes on
// with the next free number, said on stdout; a name the script gave before
// is written again.
TEST_F(Script, ShotsKeepFilesTheRunDidNotWrite) {
    platform::set_video_mode(platform::kModeGraphics);
    // One byte each and no picture at all, so any overwriting would show when the files are read
    // back.
    test::write_file("shot0002.png", {1});
    test::write_file("menu.png", {2});
    platform::script_append("shot shot0002.png\nshot menu.png\nshot neu.png\nwait 10\nshot shot0002.png\n");
    testing::internal::CaptureStdout();
    // Ends at 5 ms, after the three shots of moment 0 and before the one at 10 ms.
    platform::delay(5);
    const std::string first = testing::internal::GetCapturedStdout();
    // The digits of shot0002 give way to the lowest free number, 0001, while menu, which has none,
    // gets them added. neu.png is free and keeps its name.
    EXPECT_EQ(first, "Bildschirmfoto: " + dir() + "/shot0001.png\nBildschirmfoto: " + dir() +
                         "/menu0001.png\nBildschirmfoto: " + dir() + "/neu.png\n");
    // Changes the picture between the shots, so that a rewritten file can be told from one left as
    // it was.
    platform::screen()[0] = 7;
    testing::internal::CaptureStdout();
    platform::delay(10);
    // The script's name shot0002.png still leads to shot0001.png, the file it was given the first
    // time, so no third file appears.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bildschirmfoto: " + dir() + "/shot0001.png\n");
    EXPECT_EQ(test::read_file("shot0002.png"), std::vector<Byte>{1});
    EXPECT_EQ(test::read_file("menu.png"), std::vector<Byte>{2});
    EXPECT_FALSE(std::filesystem::exists("shot0003.png"));
    // In the first round both files showed the same screen. They differ now only because
    // shot0001.png was written again with the changed pixel.
    EXPECT_NE(test::read_file("shot0001.png"), test::read_file("menu0001.png"));
}

// A decoded paletted picture with one byte per pixel. The starting values, size 0 and colour type
// -1, are what a caller gets when the file cannot be opened.
struct Png {
    int width = 0, height = 0, colour_type = -1;
    std::vector<png_color> palette;
    std::vector<Byte> pixels;
};

// Meant for 8-bit paletted files: the pixel buffer has one byte per pixel, and rows are read into
// it unconverted, one below the other.
Png read_png(const std::string& path) {
    Png out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Reads everything up to the picture data. Size, colour type and palette can be asked for only
    // after this step, and the rows follow it.
    png_read_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // libpng hands out a pointer into its own structure, so the palette is copied before that
    // structure is destroyed below.
    out.palette.assign(colours, colours + count);
    out.pixels.resize(size_t(out.width) * out.height);
    // Each call delivers the next row of the file, so the loop has to run from top to bottom.
    for (int y = 0; y < out.height; ++y) png_read_row(png, out.pixels.data() + y * out.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

TEST_F(Script, ShotWritesTheScreenWithItsPaletteAtItsMoment) {
    platform::set_video_mode(platform::kModeGraphics);
    // Palette components run from 0 to 63. In the file they span 0 to 255, and v * 4 + v / 16
    // gives the values expected below: 63 becomes 255 and 32 becomes 130.
    const Byte colours[6] = {63, 0, 0, 1, 32, 63};
    platform::set_palette(1, 2, colours);
    platform::screen()[0] = 1;
    // The last pixel of the screen, index 63999; with pixel 0 it shows that the file covers the
    // picture from corner to corner.
    platform::screen()[320 * 199 + 319] = 2;
    platform::script_append("wait 10\nshot early.png\nwait 10\nshot late.png\n");
    // Ends between the shots at 10 and 20 ms. The pixel changed after it may appear in the late
    // file only.
    platform::delay(15);
    platform::screen()[0] = 2;
    platform::delay(15);

    const Png early = read_png("early.png");
    ASSERT_EQ(early.width, 320);
    ASSERT_EQ(early.height, 200);
    EXPECT_EQ(early.colour_type, PNG_COLOR_TYPE_PALETTE);
    // The file carries the full palette, although the screen uses a few of its colours.
    ASSERT_EQ(early.palette.size(), 256u);
    EXPECT_EQ(early.palette[1].red, 255);
    EXPECT_EQ(early.palette[1].green, 0);
    EXPECT_EQ(early.palette[2].red, 4);      // 1 -> 4
    EXPECT_EQ(early.palette[2].green, 130);  // 32 -> 130
    EXPECT_EQ(early.pixels[0], 1);
    EXPECT_EQ(early.pixels[320 * 199 + 319], 2);
    EXPECT_EQ(read_png("late.png").pixels[0], 2);
    // A directory that does not exist makes save_png answer false; it neither throws nor creates
    // the directory.
    EXPECT_FALSE(platform::save_png("no/such/dir/x.png"));
}

// The SDL backend on SDL's dummy video driver, fed through SDL's own queue.
class Sdl : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL looks at this variable when its video part starts, so it has to be set before init.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::Options options;
        options.headless = false;
        platform::init(options);
        key_bytes.clear();
        platform::set_key_vector(record_key_byte);
    }
    void TearDown() override { platform::shutdown(); }

    // Queues one key event; nothing handles it until the program polls or waits. Num Lock is on by
    // default, which matters for keypad digits, and without a symbol the layout has no letter to
    // offer. A failing ASSERT leaves only this helper, not the test that called it.
    static void push_key(Uint32 type, SDL_Scancode key, Uint16 mod = KMOD_NUM, Uint8 repeat = 0,
                         SDL_Keycode symbol = SDLK_UNKNOWN) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = symbol;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Characters come as text events apart from the key events, as SDL sends them for real typing.
    // The text has to fit the event's fixed buffer; snprintf would cut off the rest.
    static void push_text(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
};

TEST_F(Sdl, ScancodesBecomeSetOneBytesAndCharacters) {
    struct Case {
        SDL_Scancode key;
        Uint16 mod;
        // Make code, then break code, which is the make code plus hex 80: 48 and C8. Keys beyond
        // the original block carry E0 before both.
        const char* bytes;
        // Empty where a key types nothing by itself. For a letter such as A the character would
        // come with a text event, which this test does not send.
        std::string chars;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, KMOD_NUM, "E0 48 E0 C8", std::string("\0H", 2)},
        {SDL_SCANCODE_KP_8, KMOD_NUM, "48 C8", ""},  // with Num Lock the text event types '8'
        {SDL_SCANCODE_KP_8, KMOD_NONE, "48 C8", std::string("\0H", 2)},
        {SDL_SCANCODE_RCTRL, KMOD_NUM, "E0 1D E0 9D", ""},
        {SDL_SCANCODE_LCTRL, KMOD_NUM, "1D 9D", ""},
        {SDL_SCANCODE_RALT, KMOD_NUM, "E0 38 E0 B8", ""},
        {SDL_SCANCODE_KP_ENTER, KMOD_NUM, "E0 1C E0 9C", "\r"},
        {SDL_SCANCODE_KP_DIVIDE, KMOD_NUM, "E0 35 E0 B5", ""},
        {SDL_SCANCODE_DELETE, KMOD_NUM, "E0 53 E0 D3", std::string("\0S", 2)},
        {SDL_SCANCODE_F1, KMOD_NUM, "3B BB", std::string("\0;", 2)},
        {SDL_SCANCODE_A, KMOD_NUM, "1E 9E", ""},
        {SDL_SCANCODE_ESCAPE, KMOD_NUM, "01 81", "\x1B"},
        {SDL_SCANCODE_BACKSPACE, KMOD_NUM, "0E 8E", "\b"},
    };
    for (const Case& c : cases) {
        // The bytes add up across cases otherwise, as one vector serves the whole table.
        key_bytes.clear();
        push_key(SDL_KEYDOWN, c.key, c.mod);
        push_key(SDL_KEYUP, c.key, c.mod);
        // The read comes first because it is what takes the events off SDL's queue; before it,
        // key_bytes would still be empty.
        EXPECT_EQ(read_available_chars(), c.chars) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(test::hex(key_bytes), c.bytes) << SDL_GetScancodeName(c.key);
    }
}

// Scripts and recordings name the keys as SDL does.
TEST(SdlKeys, ScriptNamesAreSdlNames) {
    // Goes through SDL's whole range of codes, gaps included; an unused code has an empty name.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const auto scancode = static_cast<SDL_Scancode>(code);
        const std::string name = SDL_GetScancodeName(scancode);
        const platform::Key key = platform::detail::platform_key(scancode);
        SCOPED_TRACE(name);
        // Checked only where the name leads back to the same code. If codes share a name, SDL
        // finds just one of them by it.
        if (!name.empty() && SDL_GetScancodeFromName(name.c_str()) == scancode) {
            // For a key that SDL names but the platform does not use, this asks for Key::None.
            // That is not the same as the empty result for a name nobody knows, such as Nokey
            // below.
            EXPECT_EQ(platform::key_named(name), key);
        }
        if (key != platform::Key::None) {
            EXPECT_EQ(platform::key_name(key), name);
        }
    }
    // Names are matched without regard to case, as SDL does it.
    EXPECT_EQ(platform::key_named("kEYPAD enter"), platform::Key::KeypadEnter);
    EXPECT_EQ(platform::key_named("Nokey"), std::nullopt);
}

// A held key arrives as further down events marked as repeats. Each gives a full make code and its
// characters again, while the single release gives one break code: three times E0 4B, then E0 CB.
TEST_F(Sdl, AutoRepeatRepeatsTheMakeCode) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, KMOD_NUM, 1);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, KMOD_NUM, 1);
    push_key(SDL_KEYUP, SDL_SCANCODE_LEFT);
    EXPECT_EQ(read_available_chars(), std::string("\0K\0K\0K", 6));
    EXPECT_EQ(test::hex(key_bytes), "E0 4B E0 4B E0 4B E0 CB");
}

// On a German keyboard the key labelled Z sits where the US layout has Y:
// it sends Y's scan code and, with Ctrl, Ctrl+Z.
TEST_F(Sdl, CtrlLetterFollowsTheKeySymbol) {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_Y, KMOD_LCTRL, 0, SDLK_z);
    push_key(SDL_KEYUP, SDL_SCANCODE_Y, KMOD_LCTRL, 0, SDLK_z);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_Z, KMOD_LCTRL, 0, SDLK_y);
    // The symbol is no Latin letter, so the key's US letter W decides: the 23rd letter, hex 17.
    // The last two keys are never released, hence no break codes for them.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_W, KMOD_LCTRL, 0, 0x0446);  // Cyrillic
    EXPECT_EQ(read_available_chars(), "\x1a\x19\x17");
    EXPECT_EQ(test::hex(key_bytes), "15 95 2C 11");
}

TEST_F(Sdl, TextInputArrivesInCodePage437) {
    // The euro sign has no place in code page 437 and is left out without a substitute, so five
    // characters arrive for six typed.
    push_text("aÄöß€ü");
    EXPECT_EQ(read_available_chars(), "a\x8E\x94\xE1\x81");
}

// F12 saves a picture of the screen, and neither F12 nor F11 leaves a scan code byte or a
// character for the program.
TEST_F(Sdl, WindowKeysStayWithTheWindow) {
    test::TempDir dir;
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F12);
    push_key(SDL_KEYUP, SDL_SCANCODE_F12);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_F11);
    push_key(SDL_KEYUP, SDL_SCANCODE_F11);
    // The capture starts after the events were pushed but before the poll, since the poll is what
    // handles them and prints the message.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(platform::key_pressed());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Bildschirmfoto: " + std::filesystem::absolute("shot0001.png").string() + "\n");
    EXPECT_EQ(key_bytes, "");
    EXPECT_TRUE(std::filesystem::exists("shot0001.png"));
}

TEST_F(Sdl, ClosingTheWindowAsksToQuit) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    // Pushing the event throws nothing; the quit surfaces in the program's next call that looks at
    // input.
    EXPECT_THROW(platform::key_pressed(), QuitRequest);
}

// A recording played in the window takes no input from it but Shift+Escape,
// which ends the replay; from then on the window's input counts.
TEST_F(Sdl, ReplayIgnoresTheWindowUntilShiftEscape) {
    test::TempDir dir;
    // The bytes of two script lines, a wait of 99999 ms and then key A. The long wait keeps the
    // replay from giving input of its own during the test.
    test::write_file("run.rec",
                     {'w', 'a', 'i', 't', ' ', '9', '9', '9', '9', '9', '\n', 'k', 'e', 'y', ' ', 'A', '\n'});
    platform::Options options;
    options.replay = "run.rec";
    // A second init replaces the one from the fixture's set-up, so the key vector is installed
    // again after it.
    platform::init(options);
    platform::set_key_vector(record_key_byte);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_B);
    push_text("b");
    // Takes B and its text off the queue while the replay runs. They are dropped, not kept back,
    // and do not turn up after the replay has ended.
    platform::delay(1);
    EXPECT_FALSE(platform::key_pressed());
    EXPECT_EQ(key_bytes, "");
    testing::internal::CaptureStdout();
    push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_LSHIFT);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_C);
    push_text("c");
    // Escape, C and the text are handled in one go: the input behind Shift+Escape in the queue
    // counts already. The bytes hold only 2E, so Escape itself is not passed on to the program.
    EXPECT_EQ(read_available_chars(), "c");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wiedergabe beendet: es geht von Hand weiter.\n");
    EXPECT_EQ(test::hex(key_bytes), "2E");
}

// Three window pixels make one screen pixel across, and 720 / 200 or 3.6 make one down. The
// movements sum to 33 and 18, which gives 11 and 5 and leads from 160, 100 to 171, 105. Steps of a
// single pixel must add up, not be rounded away one by one.
TEST_F(Sdl, MouseMovesInScreenPixelsWhilePolled) {
    platform::set_video_mode(platform::kModeGraphics);  // a 960 x 720 window at scale 3
    platform::mouse_set(160, 100);
    Integer x, y, buttons;
    platform::mouse_read(x, y, buttons);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    for (const auto& [dx, dy] : {std::pair{30, 36}, {1, 0}, {1, 0}, {1, -18}}) {
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        SDL_PushEvent(&event);
    }
    // The members of an SDL event share their memory, so the movement's values are wiped before
    // the button is filled in.
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    platform::delay(1);  // the window's input comes while the program waits
    platform::mouse_read(x, y, buttons);
    EXPECT_EQ(x, 171);
    EXPECT_EQ(y, 105);
    EXPECT_EQ(buttons, 2);
    platform::delay(20);
    platform::set_video_mode(platform::kModeText);
}

// A screen whose neighbouring pixels differ in both directions, in 256 colours of their own.
struct Pattern {
    std::vector<Byte> screen = std::vector<Byte>(platform::kScreenBytes);
    std::vector<Byte> palette = std::vector<Byte>(768);
    uint32_t lut[256] = {};
    Pattern() {
        // The value rises by 7 per column and 13 per row and wraps at 256, so a column or row
        // repeated or skipped in the wrong place changes the picture. Column 40 of row 0 holds 280
        // - 256, which is 24.
        for (int i = 0; i < platform::kScreenBytes; ++i) screen[size_t(i)] = Byte(i % 320 * 7 + i / 320 * 13);
        for (int c = 0; c < 256; ++c) {
            // Components stay within 0 to 63. The first holds the low six bits of the index and
            // the second the high six, so no two colours are alike: index 200 becomes 8, 50, 40.
            palette[size_t(c) * 3] = Byte(c & 63);
            palette[size_t(c) * 3 + 1] = Byte(c >> 2);
            palette[size_t(c) * 3 + 2] = Byte(c * 5 & 63);
        }
        // Comes last, as the table is computed from the finished palette.
        platform::build_argb_lut(palette.data(), lut);
    }
};

// The colours of a 32-bit surface, row after row.
std::vector<uint32_t> surface_colours(const SDL_Surface& surface) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < surface.h; ++y) {
        // Rows are found by the pitch, which counts bytes and may be larger than the width times
        // 4.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(surface.pixels) + y * surface.pitch);
        // The mask drops the top byte, which carries no colour and may differ between two pictures
        // that look the same.
        for (int x = 0; x < surface.w; ++x) colours.push_back(row[x] & 0xFFFFFF);
    }
    return colours;
}

// What SDL's software renderer makes of the screen copied with nearest scaling
// to Target in a black Width x Height window.
std::vector<uint32_t> sdl_rendered(const Pattern& pattern, int width, int height, const SDL_Rect& target) {
    // A new surface is filled with zeros, so what the target leaves uncovered stays black and
    // forms the bars.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    // SDL takes the scale quality over when a texture is created, so the hint has to come before
    // the texture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             platform::kScreenWidth, platform::kScreenHeight);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    // SDL gives the pitch in bytes, the conversion wants it in pixels of 4 bytes.
    platform::screen_to_argb(pattern.screen.data(), pattern.lut, static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(texture);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
    std::vector<uint32_t> colours = surface_colours(*surface);
    // The colours are copied out by now. The texture belongs to the renderer and the renderer
    // draws on the surface, so they are released in that order.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return colours;
}

// "" when the colours are the same, else where they first differ.
std::string first_difference(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected) {
    // Sizes are compared first because mismatch walks the second range as far as the first one
    // goes, without checking for its end.
    if (shown.size() != expected.size()) return "sizes " + std::to_string(shown.size()) + ", " + std::to_string(expected.size());
    const auto at = std::mismatch(shown.begin(), shown.end(), expected.begin());
    if (at.first == shown.end()) return "";
    char text[64];
    std::snprintf(text, sizeof text, "pixel %zu: %06X, not %06X", size_t(at.first - shown.begin()), *at.first, *at.second);
    return text;
}

// Runs the platform's own scaling into a buffer without gaps, hence the width given twice, once as
// the row length. The top byte is masked as in surface_colours, so both sides compare by colour
// alone.
std::vector<uint32_t> scaled(const Pattern& pattern, int width, int height) {
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    platform::screen_to_scaled_argb(pattern.screen.data(), pattern.lut, out.data(), width, width, height);
    for (uint32_t& colour : out) colour &= 0xFFFFFF;
    return out;
}

// Columns and rows are chosen apart, so every width with one row and every
// height with one column show each size's choice.
TEST(ScaledScreen, RepeatsTheColumnsAndRowsSdlRepeats) {
    const Pattern pattern;
    // Testing each side apart takes 2600 + 2200 pictures; all pairs of sizes would be 5.72
    // million. ASSERT stops at the first size that differs, which the message names.
    for (int width = 1; width <= 2600; ++width) {
        ASSERT_EQ(first_difference(scaled(pattern, width, 1), sdl_rendered(pattern, width, 1, {0, 0, width, 1})), "")
            << width << " wide";
    }
    for (int height = 1; height <= 2200; ++height) {
        ASSERT_EQ(first_difference(scaled(pattern, 1, height), sdl_rendered(pattern, 1, height, {0, 0, 1, height})), "")
            << height << " high";
    }
}

// The window the backend opened on the dummy driver.
SDL_Window* open_window() {
    // SDL numbers windows upwards and does not start again at 1 for the next one, so the number
    // depends on how many were opened before. The first one found is taken; without any the result
    // is null.
    for (Uint32 id = 1; id < 100; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
    return nullptr;
}

// Without a GPU the window's pixels are the ones SDL's software renderer
// shows, picture and black bars, at every size, full resolution.
TEST_F(Sdl, WindowShowsWhatSdlsRendererShows) {
    const Pattern pattern;
    platform::set_video_mode(platform::kModeGraphics);  // a 960 x 720 window at scale 3
    std::copy(pattern.screen.begin(), pattern.screen.end(), platform::screen());
    platform::set_palette(0, 256, pattern.palette.data());
    SDL_Window* window = open_window();
    ASSERT_NE(window, nullptr);
    struct Case {
        int width, height;
        // The largest 4:3 area, centred, with fractions dropped. For 1001 x 500 the width is 500 *
        // 4 / 3, cut to 666, and the left bar is 335 / 2, cut to 167.
        SDL_Rect picture;
    } const cases[] = {
        {960, 720, {0, 0, 960, 720}},      // the window as it opens
        {1280, 1024, {0, 32, 1280, 960}},  // bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},
        {1366, 768, {171, 0, 1024, 768}},
        {1001, 500, {167, 0, 666, 500}},
        {7, 5, {0, 0, 6, 5}},  // smaller than the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SDL_SetWindowSize(window, c.width, c.height);
        platform::delay(20);  // the new size arrives while the program waits
        platform::delay(20);
        // Asked for anew in each case, as a window's surface is no longer valid after a change of
        // size.
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        // Checked before the pictures, so that a resize which has not arrived shows up as that and
        // not as a wrong pixel.
        ASSERT_EQ(surface->w, c.width);
        EXPECT_EQ(first_difference(surface_colours(*surface), sdl_rendered(pattern, c.width, c.height, c.picture)),
                  "");
    }
    platform::set_video_mode(platform::kModeText);
}

// Frames come at most every kFrameInterval ms; a forced present in between is
// held back and shown when the interval is up, but only if its picture is new.
TEST(FramePacing, HoldsBackOnlyForcedNewPictures) {
    constexpr uint64_t kInterval = platform::FramePacing::kFrameInterval;
    std::vector<Byte> screen(platform::kScreenBytes, 1), palette(768, 2);
    platform::FramePacing pacing;
    ASSERT_TRUE(pacing.due(100, false, screen.data(), palette.data()));
    ASSERT_TRUE(pacing.take(screen.data(), palette.data(), 100));
    // The interval is over, so time is no obstacle here; take declines because nothing in the
    // picture has changed.
    EXPECT_FALSE(pacing.take(screen.data(), palette.data(), 100 + kInterval)) << "the same picture twice";

    struct Case {
        const char* what;
        // held is the expected outcome: only a present that is both forced and new is kept for
        // later.
        bool force, new_picture, held;
    } const cases[] = {
        {"unforced new picture", false, true, false},
        {"forced picture already shown", true, false, false},
        {"forced new picture", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FramePacing p;
        // Shows a first picture at 100 ms. Each case needs its own object, since the time and
        // content of the last frame are what the following answers depend on.
        p.due(100, false, screen.data(), palette.data());
        p.take(screen.data(), palette.data(), 100);
        std::vector<Byte> next = screen;
        // One changed pixel is enough to make the picture new.
        if (c.new_picture) next[321] = 9;
        // 5 ms after the last frame nothing is due, not even a forced picture; force only decides
        // whether it is held.
        EXPECT_FALSE(p.due(105, c.force, next.data(), palette.data()));
        EXPECT_EQ(p.held_due(100 + kInterval), c.held);
        // Tells how long a wait may last: up to the end of the interval when a picture is held,
        // which is 5 ms less than the full interval at 105, else the 50 ms asked for.
        EXPECT_EQ(p.until_held(50, 105), c.held ? 100 + kInterval - 105 : 50);
        EXPECT_TRUE(p.due(100 + kInterval, false, next.data(), palette.data()));
    }
}

TEST(CodePage437, ConvertsBothWays) {
    EXPECT_EQ(platform::utf8_to_cp437("äöüÄÖÜß"), "\x84\x94\x81\x8E\x99\x9A\xE1");
    // The literal is split since b is a hex digit too and would be read as part of the escape.
    EXPECT_EQ(platform::utf8_to_cp437("a€\xFF"
                                      "b"),
              "ab");  // unmappable and malformed dropped
    std::string upper;
    // The 128 upper characters go to UTF-8 and back. They survive only if no two of them share a
    // Unicode character.
    for (int c = 0x80; c <= 0xFF; ++c) upper += static_cast<char>(c);
    EXPECT_EQ(platform::utf8_to_cp437(platform::cp437_to_utf8(upper)), upper);
    EXPECT_EQ(platform::cp437_to_utf8("\x81\xDB"), "ü█");
}

class Files : public test::Headless {};

TEST_F(Files, NamesAreFoundWhateverTheirCase) {
    std::filesystem::create_directory("Sub");
    for (const char* name : {"Level1.LVL", "level2.lvl", "other.pic", "Sub/File.DAT"}) {
        test::write_file(name, {1});
    }
    EXPECT_EQ(platform::resolve_path("level2.lvl"), "level2.lvl");
    EXPECT_EQ(platform::resolve_path("LEVEL1.lvl"), "Level1.LVL");
    EXPECT_EQ(platform::resolve_path("sub/file.dat"), "Sub/File.DAT");
    // The directory part is corrected like the file name, in an absolute path too.
    EXPECT_EQ(platform::resolve_path(dir() + "/SUB/FILE.dat"), dir() + "/Sub/File.DAT");
    // A name without a match comes back as it was given, not empty.
    EXPECT_EQ(platform::resolve_path("missing.lvl"), "missing.lvl");

    using Names = std::vector<std::string>;
    EXPECT_EQ(platform::find_files("*.LVL"), (Names{"Level1.LVL", "level2.lvl"}));
    EXPECT_EQ(platform::find_files("LEVEL?.*"), (Names{"Level1.LVL", "level2.lvl"}));
    // Results are bare names; the directory from the pattern is not put in front again.
    EXPECT_EQ(platform::find_files("sub/*"), (Names{"File.DAT"}));
    EXPECT_EQ(platform::find_files("*.xyz"), Names{});

    platform::File file;
    ASSERT_TRUE(file.open_read("OTHER.PIC"));
    EXPECT_EQ(file.size(), 1);
    EXPECT_FALSE(file.open_read("none.pic"));
    // Code 2 is file not found in DOS numbering.
    EXPECT_EQ(platform::dos_error_code(), 2);
}

// More pieces than one gathering call takes, empty ones among them, after
// bytes the stream still buffers; a stream not open for writing writes nothing.
TEST_F(Files, PiecesAreWrittenInOrder) {
    std::vector<Byte> bytes(5000);
    // Multiples of 7 pass through all 256 byte values before they repeat, so lost or swapped
    // pieces show in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = Byte(i * 7);
    std::vector<platform::Piece> pieces;
    for (size_t at = 0, n = 0; at < bytes.size(); at += n) {
        // Piece sizes go round 0, 1, 2, cut at the end to what is left. Three pieces cover 3
        // bytes, so the 5000 bytes make 5001 pieces, far above the 1024 asserted below.
        n = std::min<size_t>(pieces.size() % 3, bytes.size() - at);
        pieces.push_back({bytes.data() + at, n});
    }
    ASSERT_GT(pieces.size(), 1024u);

    platform::File file;
    ASSERT_TRUE(file.create("pieces.dat"));
    // These two bytes may still sit in the stream's buffer when the pieces are written, and must
    // land in front of them in the file.
    ASSERT_EQ(file.write("AB", 2), 2u);
    EXPECT_EQ(file.write_pieces(pieces), bytes.size());
    EXPECT_TRUE(file.close());
    std::vector<Byte> expected{'A', 'B'};
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(test::read_file("pieces.dat"), expected);

    ASSERT_TRUE(file.open_read("pieces.dat"));
    EXPECT_EQ(file.write_pieces(pieces), 0u);
    // Code 6 is the DOS number for an invalid handle.
    EXPECT_EQ(platform::dos_error_code(), 6);
}

// Only regular files are read: anything else is refused at once, by what it
// is; a pipe without a writer does not block the open.
TEST_F(Files, OnlyRegularFilesAreOpenedForReading) {
    std::filesystem::create_directory("ordner");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here: a plain
    // open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo("rohr", 0600), 0);
    // A link to itself, which can never be resolved.
    std::filesystem::create_symlink("kreis", "kreis");
    test::write_file("datei", {1, 2});
    std::filesystem::create_symlink("datei", "verweis");
    struct Case {
        const char* path;
        const char* why;  // "" when it is read
    };
    for (const Case& c :
         {Case{"datei", ""}, Case{"verweis", ""}, Case{"ordner", "ist ein Verzeichnis"},
          Case{"rohr", "ist keine Datei, sondern eine Pipe"}, Case{"/dev/null", "ist keine Datei, sondern ein Gerät"},
          Case{"kreis", "lässt sich nicht lesen: Verweisschleife"},
          Case{"fehlt", "lässt sich nicht lesen: Datei nicht gefunden"},
          Case{"", "lässt sich nicht lesen: Dateiname ist leer"}}) {
        platform::File file;
        // An empty reason stands for a file that opens, as datei does and also verweis, a link to
        // it.
        EXPECT_EQ(file.open_read(c.path), *c.why == 0) << c.path;
        if (*c.why != 0) {
            EXPECT_EQ(platform::why_not_readable(c.path), c.why) << c.path;
        }
    }
}

// Temporary files are made beside their target under names of their own run,
// are never listed, and those of runs that have ended are cleared.
TEST_F(Files, TemporaryFilesBelongToTheirRun) {
    // Yields the number of a process that no longer exists. The child leaves with _exit, so it
    // does not flush or clean up what it inherited from the test program, and waitpid removes its
    // last trace.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const auto leftover = [](pid_t pid) { return ".a.lvl.~" + std::to_string(pid) + "-1.tmp"; };
    // Two leftovers that differ only in the process number: one from an ended run, one from this
    // run, which is still alive.
    for (pid_t pid : {ended, getpid()}) test::write_file(leftover(pid), {9});
    test::write_file("a.lvl", {1});
    // An unusual mode, to see that a rewritten file keeps the permissions of the one it replaces.
    ASSERT_EQ(chmod("a.lvl", 0640), 0);
    EXPECT_TRUE(platform::is_temporary_name(leftover(ended)));
    // Each name misses one part of the pattern: the leading dot, the run's number, a numeric
    // counter or the name of the target.
    for (const char* name : {"a.lvl", ".a.lvl.tmp", ".a.lvl.~12-x.tmp", "a.lvl.~12-1.tmp", ".~12-1.tmp"})
        EXPECT_FALSE(platform::is_temporary_name(name)) << name;

    EXPECT_EQ(platform::find_files("*"), std::vector<std::string>{"a.lvl"});
    const Byte bytes[] = {2, 3};
    // Writing a file is also what clears the directory: the ended run's leftover is gone after it,
    // while the one with this process's number stays.
    ASSERT_TRUE(platform::write_whole_file("a.lvl", bytes, sizeof bytes));
    EXPECT_EQ(test::read_file("a.lvl"), (std::vector<Byte>{2, 3}));
    struct stat st {};
    ASSERT_EQ(stat("a.lvl", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(leftover(ended)));
    EXPECT_TRUE(std::filesystem::exists(leftover(getpid())));  // this run's own

    // Links planted where the next temporary files would go are passed over, never followed.
    std::string next;
    {
        // Made only to learn how far this run's counter has come, since the names that follow are
        // derived from it.
        platform::TemporaryFile probe;
        ASSERT_TRUE(probe.create("a.lvl"));
        next = probe.path();
    }
    const size_t dash = next.rfind('-');
    test::write_file("opfer", {7});
    // Plants links under the next two numbers. With a path ending in -5.tmp, stoi reads 5 and
    // stops at the dot, so the links end in -6.tmp and -7.tmp.
    for (int n = 1; n <= 2; ++n) {
        const std::string planted =
            next.substr(0, dash + 1) + std::to_string(std::stoi(next.substr(dash + 1)) + n) + ".tmp";
        std::filesystem::create_symlink("opfer", planted);
    }
    ASSERT_TRUE(platform::write_whole_file("a.lvl", bytes, sizeof bytes));
    EXPECT_EQ(test::read_file("opfer"), std::vector<Byte>{7});
    // The target must be a file of its own; a planted link moved into its place would also read
    // back as something.
    EXPECT_FALSE(std::filesystem::is_symlink("a.lvl"));

    // Replacing a file by renaming needs only write access to the directory, so the file's own
    // write protection has to be asked for separately. Code 5 is access denied, and the old
    // content stays.
    ASSERT_EQ(chmod("a.lvl", 0444), 0);
    EXPECT_FALSE(platform::write_whole_file("a.lvl", bytes, 1));
    EXPECT_EQ(platform::dos_error_code(), 5);
    EXPECT_EQ(test::read_file("a.lvl"), (std::vector<Byte>{2, 3}));
}

TEST(Wildcards, MatchLikeDirectorySearch) {
    // A star also stands for no characters, a question mark for exactly one, and case does not
    // matter. In aXbYbZc the second star has to reach across another b to get to the final c.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.pic", "LEVEL1.PIC", true},
        {"*.pic", "level1.pi", false},
        {"lev?l*.p?c", "Level1.pic", true},
        {"?", "", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*.*", "name.dat", true},
        {"level1.pic", "LEVEL1.PIC", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

TEST(PlainNames, RefuseDirectoriesAndParents) {
    for (const char* name : {"level.lvl", "a.b.c", "NONAME.LVL"}) EXPECT_TRUE(platform::is_plain_name(name)) << name;
    // An empty name is refused as well, and so is a path with a drive and backslashes, even where
    // the system would take those as ordinary characters.
    for (const char* name : {"", "../level.lvl", "..", "sub/level.lvl", "c:\\luma\\x.lvl", "/etc/passwd"}) {
        EXPECT_FALSE(platform::is_plain_name(name)) << name;
    }
}

class SmallHeap : public test::Headless {
protected:
    // The budget in bytes, small enough for the test to use it up exactly.
    SmallHeap() : test::Headless(1000) {}
};

TEST_F(SmallHeap, AllocationsCountAgainstTheBudget) {
    EXPECT_TRUE(platform::heap_take(600));
    EXPECT_EQ(platform::mem_avail(), 400);
    EXPECT_EQ(platform::max_avail(), 400);
    // One byte too many is refused and takes nothing: the 400 asked for next still fit, to the
    // last byte.
    EXPECT_FALSE(platform::heap_take(401));
    EXPECT_TRUE(platform::heap_take(400));
    EXPECT_EQ(platform::mem_avail(), 0);
    // Gives the 600 and the 400 back in one sum; only totals count, not the single requests.
    platform::heap_give(1000);
    EXPECT_EQ(platform::mem_avail(), 1000);
    testing::internal::CaptureStdout();
    platform::console_startup_line("AGS Version 1.2");
    // The free memory stands right-aligned in six columns, two blanks before 1000.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[  1000] AGS Version 1.2\n");
}

// run(): every way out restores the display and runs the exit procedures.
std::vector<std::string> run_args;
std::vector<std::string> exits;
int32_t heap_seen = 0;

// Notes the video mode it finds, which shows whether the display was restored before the exit
// procedures finished.
void first_exit() { exits.push_back(platform::video_mode() == platform::kModeText ? "first in text mode" : "first"); }
void second_exit() {
    exits.push_back("second");
    // An exit procedure may install a further one while it runs, and that is called next. So
    // second is noted before first.
    platform::ExitProc = first_exit;
}

// The common start of the bodies. It switches to graphics so that there is something to restore at
// the end, and arms the exit chain; its 0 lets body_returns end with 3.
int body_common(const std::vector<std::string>& args) {
    run_args = args;
    heap_seen = platform::mem_avail();
    platform::ExitProc = second_exit;
    platform::set_video_mode(platform::kModeGraphics);
    return 0;
}
int body_reads_keys(const std::vector<std::string>& args) {
    body_common(args);
    // Ends only by the QuitRequest that a read throws when the input is used up.
    for (;;) platform::read_key();
}
int body_halts(const std::vector<std::string>& args) {
    body_common(args);
    // Does not come back, which is why an int function can end here without a return.
    platform::halt(7);
}
int body_fails(const std::vector<std::string>& args) {
    body_common(args);
    platform::run_error(2, "level.lvl");
}
int body_returns(const std::vector<std::string>& args) { return body_common(args) + 3; }

void write_text(const std::string& path, const std::string& text) {
    test::write_file(path, std::vector<Byte>(text.begin(), text.end()));
}

// What a body read, with the clock readings it took.
std::string taken;
// Reads the clock before each key. The last reading is therefore followed by a read that quits,
// and taken ends with a time and no character.
int body_takes_input(const std::vector<std::string>& args) {
    body_common(args);
    taken.clear();
    for (;;) {
        const platform::DateTime t = platform::now();
        taken += std::to_string(t.hour) + ":" + std::to_string(t.minute) + " " + std::to_string(t.day_of_week) + " ";
        taken += static_cast<char>(platform::read_key());
        taken += ' ';
    }
}

// Calls run as a main function would. The cast is needed because run takes char** while the
// literals are const.
int run_prog(std::vector<const char*> argv, platform::ProgramBody body, const char* version = "1.0") {
    return platform::run(int(argv.size()), const_cast<char**>(argv.data()), {"prog", version, ""}, body);
}

// A recording holds every input at its moment, the clock readings in turn,
// the heap, and how the run ended; its replay takes the same and ends the same.
TEST(Run, RecordingAndReplayTakeTheSameInput) {
    test::TempDir dir;
    // Two clock lines but four readings: once they are used up, the last one is given again. The
    // weekday counts from Sunday as 0, so 15 December 2026 is 2 and 1 January 2027 is 5.
    write_text("in.txt",
               "clock 2026-12-15 23:41:05.12\nclock 2027-01-01 00:00:00.00\nwait 40\ntype a#\n"
               "wait 10\nkey Return\nwait 25\nmouse 3 -2\nbutton 5\nwait 5\n");
    EXPECT_EQ(run_prog({"prog", "--heap", "5000", "--script", "in.txt", "--record", "run.rec"}, body_takes_input), 0);
    const std::string seen = taken;
    EXPECT_EQ(seen, "23:41 2 a 0:0 5 # 0:0 5 \r 0:0 5 ");
    // Readings stand where they were taken: one before the wait of 40, then two at that moment,
    // after a and after the hash sign. Return splits into its press, its character 13 and its
    // release, so the replay need not work out the character again.
    EXPECT_EQ(test::read_text("run.rec"),
              "# Aufnahme: ein Eingabeskript; abspielen mit --replay run.rec\nprogram prog 1.0\nheap 5000\n"
              "# Fenster: --scale 3 (ohne Fenster)\nclock 2026-12-15 23:41:05.12\nwait 40\ntype a#\n"
              "clock 2027-01-01 00:00:00.00\nclock 2027-01-01 00:00:00.00\nwait 10\ndown Return\nchar 13\n"
              "up Return\nclock 2027-01-01 00:00:00.00\nwait 25\nmouse 3 -2\nbutton 5\nwait 5\n"
              "quit  # Ende: beendet\n");
    testing::internal::CaptureStderr();
    // Neither heap nor script is given this time: the 5000 checked below must come from the
    // recording. Another program version causes a warning but does not stop the replay.
    EXPECT_EQ(run_prog({"prog", "--headless", "--replay", "run.rec"}, body_takes_input, "1.1"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "prog: Aufnahme von prog 1.0, dies ist prog 1.1: sie wird trotzdem abgespielt.\n");
    EXPECT_EQ(taken, seen);
    EXPECT_EQ(heap_seen, 5000);
}

TEST(Run, RecordingsEndHoweverTheRunEnds) {
    test::TempDir dir;
    write_text("in.txt", "key A\nwait 30\n");
    struct Case {
        platform::ProgramBody body;
        const char* last_line;
    };
    for (const Case& c : {Case{body_fails, "# Ende: Laufzeitfehler 2: Datei nicht gefunden (level.lvl)\n"},
                          Case{body_halts, "# Ende: Code 7\n"}, Case{body_reads_keys, "quit  # Ende: beendet\n"}}) {
        testing::internal::CaptureStderr();
        run_prog({"prog", "--script", "in.txt", "--record", "run.rec"}, c.body);
        // The text does not matter here, but the capture must be closed before the next pass can
        // open one.
        testing::internal::GetCapturedStderr();
        const std::string recording = test::read_text("run.rec");
        // The file ends in a line break, so the search starts one character before it, finds the
        // break in front of the last line and takes what follows.
        EXPECT_EQ(recording.substr(recording.rfind('\n', recording.size() - 2) + 1), c.last_line);
    }
}

// The end signal a body raises, 0: the body loses the window instead.
int outside_end = 0;
int body_ended_from_outside(const std::vector<std::string>& args) {
    body_common(args);
    // Both ways only leave a mark; the program is unwound by the read below, which would otherwise
    // wait for the key 100 seconds away.
    if (outside_end != 0)
        std::raise(outside_end);
    else
        platform::detail::lose_window("Das Fenster wurde zerstört");
    for (;;) platform::read_key();
}

// A signal or the lost window unwinds the program as a quit does, through the
// exit procedures, and the exit code and the recording say what ended it.
TEST(Run, SignalsAndTheLostWindowEndWithTheirOwnCode) {
    test::TempDir dir;
    write_text("in.txt", "wait 100000\nkey A\n");
    struct Case {
        int signal;
        // A signal gives 128 plus its number, as shells report it: 1 becomes 129, 2 becomes 130
        // and 15 becomes 143. The lost window gives 1.
        int code;
        const char* last_line;
        const char* error;
    };
    for (const Case& c :
         {Case{SIGHUP, 129, "quit  # Ende: SIGHUP\n", ""}, Case{SIGINT, 130, "quit  # Ende: Strg+C\n", ""},
          Case{SIGTERM, 143, "quit  # Ende: SIGTERM\n", ""},
          Case{0, 1, "quit  # Ende: Fenster verloren\n", "prog: Das Fenster wurde zerstört; das Programm endet.\n"}}) {
        outside_end = c.signal;
        exits.clear();
        // Without this a recording left by the previous case could be taken for the one of this
        // case.
        std::remove("run.rec");
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_prog({"prog", "--script", "in.txt", "--record", "run.rec"}, body_ended_from_outside), c.code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(exits, (std::vector<std::string>{"second", "first in text mode"})) << c.signal;
        const std::string recording = test::read_text("run.rec");
        EXPECT_EQ(recording.substr(recording.rfind('\n', recording.size() - 2) + 1), c.last_line);
    }
    // The signal or loss of the last case must not linger: a plain body runs to its end and
    // returns its own code.
    EXPECT_EQ(run_prog({"prog", "--headless"}, body_returns), 3) << "the next run starts afresh";
}

// A pause longer than a day goes into the recording as waits of a day at
// most, which its replay takes.
TEST(Run, LongPausesAreRecordedInWaitsOfADay) {
    test::TempDir dir;
    // Two full days and 5 ms pass before a, 172800005 ms in all, more than a single wait line may
    // hold.
    write_text("in.txt", "wait 86400000\nwait 86400000\nwait 5\ntype a\nwait 5\n");
    EXPECT_EQ(run_prog({"prog", "--script", "in.txt", "--record", "run.rec"}, body_takes_input), 0);
    const std::string recording = test::read_text("run.rec");
    EXPECT_NE(recording.find("\nwait 86400000\nwait 86400000\nwait 5\ntype a\n"), std::string::npos) << recording;
    EXPECT_EQ(run_prog({"prog", "--headless", "--replay", "run.rec"}, body_takes_input), 0);
    // With no clock line in the script the time reads 12:00 on weekday 4, before and after the two
    // days: it does not follow the virtual clock.
    EXPECT_EQ(taken, "12:0 4 a 12:0 4 ");
}

// A rescue that could not keep its data ends a run that would end with 0 with 1.
bool rescue_kept = false;
int body_rescues(const std::vector<std::string>& args) {
    body_common(args);
    // The procedure's result tells whether the data was kept. It reads rescue_kept, which the test
    // sets before the run, and the body returns 0 either way, so the 1 can only come from run.
    platform::set_rescue_procedure([] { return rescue_kept; });
    platform::rescue();
    return 0;
}

TEST(Run, AFailedRescueEndsWithOne) {
    test::TempDir dir;
    for (const bool kept : {true, false}) {
        rescue_kept = kept;
        EXPECT_EQ(run_prog({"prog", "--headless"}, body_rescues), kept ? 0 : 1) << kept;
    }
}

// A recording that cannot be read is refused before anything runs.
TEST(Run, UnreadableRecordingsAreRefusedWithTheLine) {
    test::TempDir dir;
    // Each has one bad value: a day that February lacks, a negative heap, a character beyond a
    // byte. In the first and last it comes after good lines, so the whole recording must be
    // checked before the start.
    for (const char* bad : {"wait 5\nkey A\nclock 2026-02-30 10:00:00.00\n", "heap -1\n", "wait 5\nchar 300\n"}) {
        write_text("bad.rec", bad);
        // A marker that any body would overwrite; finding it unchanged proves that the program was
        // not started.
        run_args = {"not run"};
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_prog({"prog", "--replay", "bad.rec", "--headless"}, body_returns), 2) << bad;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("prog: Skriptzeile "), std::string::npos) << bad;
        EXPECT_EQ(run_args, std::vector<std::string>{"not run"});
    }
    testing::internal::CaptureStderr();
    // A recording that cannot be created ends with 1, unlike an unreadable one or a bad option,
    // which end with 2.
    EXPECT_EQ(run_prog({"prog", "--record", "no/such/dir/run.rec", "--headless"}, body_returns), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Aufnahme nicht anlegbar: no/such/dir/run.rec"),
              std::string::npos);
}

TEST(Run, EveryWayOutEndsWithItsCodeAfterTheExitProcedures) {
    test::TempDir dir;
    test::write_file("in.txt", {'k', 'e', 'y', ' ', 'A', '\n'});
    struct Case {
        platform::ProgramBody body;
        int code;
        const char* error;
    };
    const Case cases[] = {
        {body_reads_keys, 0, ""},
        {body_halts, 7, ""},
        {body_fails, 2, "Laufzeitfehler 2: Datei nicht gefunden (level.lvl)\n"},
        {body_returns, 3, ""},
    };
    for (const Case& c : cases) {
        exits.clear();
        // Options are taken up to the first argument of the program's own. After own, even
        // --headless is passed on as it stands, though run knows an option of that name.
        const char* argv[] = {"prog", "--script", "in.txt", "--heap", "5000", "own", "--headless"};
        testing::internal::CaptureStderr();
        const int code = platform::run(7, const_cast<char**>(argv),
                                       {.name = "prog", .version = "1.0", .usage = "", .max_args = 2}, c.body);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(code, c.code);
        // The same in all four cases: the ways out differ in code and message, not in the
        // procedures run or the restored display.
        EXPECT_EQ(exits, (std::vector<std::string>{"second", "first in text mode"}));
        EXPECT_EQ(run_args, (std::vector<std::string>{"own", "--headless"}));
        EXPECT_EQ(heap_seen, 5000);
    }
}

TEST(Run, VersionAndBadOptionsEndBeforeTheProgram) {
    const char* version[] = {"prog", "--version"};
    testing::internal::CaptureStdout();
    // The result 0 also shows that the body was skipped, since it would have returned 3.
    EXPECT_EQ(platform::run(2, const_cast<char**>(version), {"prog", "1.0", ""}, body_returns), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "prog 1.0\n");
    const char* bad[] = {"prog", "--heap", "lots"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::run(3, const_cast<char**>(bad), {"prog", "1.0", ""}, body_returns), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// A call the program does not take ends with 2 before the program, with what
// is wrong and the usage on stderr.
TEST(Run, UnknownOptionsAndWrongCountsAreRefusedWithTheUsage) {
    struct Case {
        std::vector<const char*> argv;
        int code;
        const char* error;
    };
    // Takes one or two arguments of its own, so both a missing one and a surplus one can be tried.
    const platform::ProgramInfo one_or_two{
        .name = "prog", .version = "1.0", .usage = "Aufruf: prog A [B]", .min_args = 1, .max_args = 2};
    for (const Case& c :
         {Case{{"prog", "--bogus", "a"}, 2, "prog: unbekannte Option --bogus\nAufruf: prog A [B]\n"},
          Case{{"prog", "--headless", "-x", "a"}, 2, "prog: unbekannte Option -x\nAufruf: prog A [B]\n"},
          Case{{"prog"}, 2, "prog: Argument fehlt\nAufruf: prog A [B]\n"},
          Case{{"prog", "a", "b", "c"}, 2, "prog: zu viele Argumente\nAufruf: prog A [B]\n"},
          Case{{"prog", "--headless", "--", "-a"}, 3, ""}, Case{{"prog", "--headless", "a", "-b"}, 3, ""}}) {
        // Emptied so that the check at the end tells whether the body ran: it stays empty exactly
        // when the call was refused with 2. In the accepted cases a dash is allowed after -- or
        // after the first own argument.
        run_args.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::run(int(c.argv.size()), const_cast<char**>(c.argv.data()), one_or_two, body_returns),
                  c.code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(run_args.empty(), c.code == 2);
    }
}

int body_announces(const std::vector<std::string>&) {
    // Goes through the console function instead of printing directly, because that is where a
    // tool's output is held back.
    platform::console_startup_line("VMM Version 1.03");
    return 0;
}

// The project's own tools run headless and keep the modules' lines off the console.
TEST(Run, ToolsKeepTheConsoleQuiet) {
    const char* argv[] = {"prog", "--headless"};
    for (bool tool : {false, true}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(platform::run(2, const_cast<char**>(argv),
                                {.name = "prog", .version = "1.0", .usage = "", .tool = tool}, body_announces),
                  0);
        // Without --heap the budget is 16777216 bytes, 16 MiB. Its eight digits exceed the six
        // columns, so no blanks stand in front.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), tool ? "" : "[16777216] VMM Version 1.03\n") << tool;
    }
}

}  // namespace
