/*
 * Runs the menu, box and text drawing code headless, with scripted keys, and compares the
 * resulting screen pixel by pixel with the picture the signs and frame pieces are copied from. The
 * fixture writes a patterned "lib.pic" before the menu module starts, so a test can tell which
 * part of the picture a screen block came from. Expected positions follow from 6 x 8 text cells,
 * frames built of 8 pixel pieces and centring on 160, 100. The last tests need no screen: they
 * check number conversion and the sets of characters the input box accepts.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gfx/ags.h"
#include "level/tak_typs.h"
#include "memory/vmm.h"
#include "tests/test_support.h"
#include "ui/tak_menu.h"
#include "ui/tak_start.h"

namespace {

constexpr int W = platform::kScreenWidth;
constexpr int H = platform::kScreenHeight;

// A 320 x 200 picture whose pixels differ from their neighbours, so that a
// block copied from a wrong place shows.
Byte PatternPixel(int x, int y) { return Byte((x * 37 + y * 101 + (x * y) % 7) % 253 + 1); }

// Builds a picture file of a header followed by one byte per pixel, row by row. Header bytes not
// set here stay 0.
void WritePatternPicture(const std::string& name) {
    std::vector<Byte> file(PicFileHeaderSize + W * H, 0);
    // The pixel count in units of 256: 320 x 200 = 64000, and 64000 / 256 = 250 without a
    // remainder, so byte 14 becomes 250 and byte 15 becomes 0.
    const Word count_hi = Word(W * H / 256);
    file[0] = 0x19, file[1] = 0x91;  // magic
    // Low byte first: 320 is stored as 0x40, 0x01. The height 200 fits in a single byte.
    file[2] = Byte(W), file[3] = Byte(W >> 8);
    file[4] = Byte(H);
    file[10] = 8;
    file[14] = Byte(count_hi), file[15] = Byte(count_hi >> 8);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) file[PicFileHeaderSize + size_t(y * W + x)] = PatternPixel(x, y);
    test::write_file(name, file);
}

struct Rect {
    int left, top, right, bottom;  // inclusive
    // Needed by EXPECT_EQ, which compares whole rectangles.
    bool operator==(const Rect&) const = default;
};

// Lets a failed comparison print the sides in words instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "columns " << r.left << ".." << r.right << ", rows " << r.top << ".." << r.bottom;
}

class MenuTest : public test::Headless {
protected:
    void SetUp() override {
        test::Headless::SetUp();
        // Has to come before Start_Modules, which loads "lib.pic" while starting the menu module.
        WritePatternPicture("lib.pic");
        Start_Modules(Modul::Tak_Menu);
        // Sends drawing to the visible screen, the one ScreenAt reads.
        V_Base_Screen = PSchirm;
    }

    // Input for the next reads; a later line keeps the script from ending, so
    // the click after the last key does not ask to quit.
    static void Script(const std::string& lines) { platform::script_append(lines + "\nwait 1000\nbutton none"); }

    // Does no range check; x and y must lie on the screen.
    static Byte ScreenAt(int x, int y) { return platform::screen()[y * W + x]; }

    // True when the w x h block at (x, y) of the screen shows the picture's
    // block at (px, py).
    static bool ShowsPicture(int x, int y, int px, int py, int w, int h) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (ScreenAt(x + i, y + j) != PatternPixel(px + i, py + j)) return false;
        return true;
    }

    // Looks up the cell for this character and colour and compares the whole cell, background
    // included. The character must have a cell, because value() throws on an empty optional.
    static bool ShowsGlyph(int x, int y, Byte c, Byte color) {
        const TFontCell cell = FontCell(c, color).value();
        return ShowsPicture(x, y, cell.X, cell.Y, CSmalldX, CSmalldY);
    }

    // The pixels draw() paints, found by drawing over two different fillings;
    // the rectangle around them, and whether it is painted completely.
    static Rect Painted(const std::function<void()>& draw, bool* solid = nullptr) {
        std::vector<Byte> first;
        // A pixel left alone differs between the passes, 0xEE against 0xEF, while a painted one is
        // equal in both. One filling would not do, since the pattern itself contains these values.
        // As draw() runs twice, it must paint the same each time and supply its own key input on
        // each run.
        for (Byte fill : {Byte(0xEE), Byte(0xEF)}) {
            std::fill_n(platform::screen(), W * H, fill);
            draw();
            // Keeps a copy of the first pass only. The second stays on the screen, where the tests
            // go on to look for glyphs.
            if (first.empty()) first.assign(platform::screen(), platform::screen() + W * H);
        }
        // Starts inside out, so the first painted pixel sets all four sides. If nothing is painted
        // it is returned as it stands, and tests compare with exactly that value.
        Rect r{W, H, -1, -1};
        int count = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (first[size_t(y * W + x)] == ScreenAt(x, y)) {
                    r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
                    ++count;
                }
        // Painted without a gap means as many pixels as the rectangle has. For an empty drawing
        // the product is -320 x -200 = 64000 against a count of 0, so solid becomes false.
        if (solid) *solid = count == (r.right - r.left + 1) * (r.bottom - r.top + 1);
        return r;
    }

    // Builds the list from the last item to the first, because each new item is given its
    // successor. Item i gets the id i * 10, so a result of 20 means the second item; a count of 0
    // gives a menu without items.
    static PMenu NumberedMenu(const std::string& titel, int count) {
        PMenItem items = nullptr;
        for (int i = count; i >= 1; --i) items = NewMenuItem("ITEM " + std::to_string(i), Word(i * 10), items);
        return NewMenu(titel, items);
    }

    // Takes over the menu and frees it, so the caller must not use the pointer afterwards.
    static Word ChooseFrom(PMenu menu, const std::string& keys) {
        Script(keys);
        const Word id = Menu(menu);
        KillMenu(menu);
        return id;
    }
};

TEST_F(MenuTest, StartUpLogsAroundLoadingThePicture) {
    const std::vector<Byte> book = test::read_file("logbuch.dat");
    const std::string text(book.begin(), book.end());
    const size_t load = text.find(": Lade \"lib.pic\" (Men\x81).\r\n");
    ASSERT_NE(load, std::string::npos) << text;
    // Searching from the position of the first message also proves the order: loading is announced
    // before it is reported done.
    EXPECT_NE(text.find(": Geladen.\r\n", load), std::string::npos) << text;
    EXPECT_EQ(MenPic.dX, W);
    EXPECT_EQ(MenPic.dY, H);
}

TEST_F(MenuTest, TextTakesEachCharacterFromItsLineAndVariant) {
    EXPECT_EQ(PixelCount("HINWEIS:"), 48);
    bool solid = false;
    // Eight characters of 6 pixels are 48 wide, so centring on 160 starts at 136 and ends at 183.
    EXPECT_EQ(Painted([] { DrawString(CXCenter, 10, CGray, "HINWEIS:"); }, &solid), (Rect{136, 10, 183, 17}));
    EXPECT_TRUE(solid);

    // Three characters are 18 wide and start at 160 - 9 = 151; the row is 100 - 4 = 96. In the
    // picture each colour has three lines of 8 rows: red starts at row 48, so its second line is
    // at 56 and its third at 64.
    DrawString(CXCenter, CYCenter, CRed, "Az0");
    EXPECT_TRUE(ShowsPicture(151, 96, 0, 56, 6, 8));    // A: line 2, column 0
    EXPECT_TRUE(ShowsPicture(157, 96, 150, 64, 6, 8));  // z: line 3, column 150
    EXPECT_TRUE(ShowsPicture(163, 96, 96, 48, 6, 8));   // 0: line 1, column 96

    // Characters without a cell in the picture show the blank.
    DrawString(0, 0, CBlue, std::string("\x01\x81\xE1", 3));
    EXPECT_TRUE(ShowsGlyph(0, 0, ' ', CBlue));
    // Of the three characters this one does have a cell: column (129 - 97) * 6 = 192 in the third
    // line, with 24 for the blue block and 16 for the two lines above.
    EXPECT_TRUE(ShowsPicture(6, 0, (0x81 - 'a') * 6, 24 + 16, 6, 8));
    EXPECT_TRUE(ShowsGlyph(12, 0, ' ', CBlue));
    EXPECT_EQ(Painted([] { DrawString(0, 0, CBlue, ""); }), (Rect{W, H, -1, -1}));
}

TEST_F(MenuTest, FramesCoverTheirBoxWithTheRightPieces) {
    struct Case {
        Integer x, y, dx, dy;
        Rect covers;
    };
    // Sizes are raised to multiples of 8 before centring, and the top piece reaches 2 rows higher
    // than the box. So 30 x 20 becomes 32 x 24 at 144, 88 and covers rows 86 to 111. The other
    // cases are multiples of 8 already and keep their given corner.
    for (const Case& c : {Case{CXCenter, CYCenter, 30, 20, {144, 86, 175, 111}}, Case{10, 20, 16, 40, {10, 18, 25, 59}},
                          Case{40, 20, 48, 16, {40, 18, 87, 35}}}) {
        bool solid = false;
        EXPECT_EQ(Painted([&] { DrawFrame(c.x, c.y, c.dx, c.dy); }, &solid), c.covers);
        EXPECT_TRUE(solid);
    }

    DrawFrame(CXCenter, CYCenter, 30, 20);  // 32 x 24 at (144, 88): left, two middles, right
    struct Piece {
        int x, column;
    };
    // The picture holds the pieces side by side at columns 0, 8 and 16. Downwards come a top of 10
    // rows, a middle of 8 and a bottom of 8, at rows 73, 83 and 91.
    for (const Piece& p : {Piece{144, 0}, Piece{152, 8}, Piece{160, 8}, Piece{168, 16}}) {
        EXPECT_TRUE(ShowsPicture(p.x, 86, p.column, 73, 8, 10)) << p.x;
        EXPECT_TRUE(ShowsPicture(p.x, 96, p.column, 83, 8, 8)) << p.x;
        EXPECT_TRUE(ShowsPicture(p.x, 104, p.column, 91, 8, 8)) << p.x;
    }

    // Width 16: left and right pieces only; height 16: top and bottom lines only.
    DrawFrame(10, 20, 16, 16);
    EXPECT_TRUE(ShowsPicture(10, 18, 0, 73, 8, 10));
    EXPECT_TRUE(ShowsPicture(18, 18, 16, 73, 8, 10));
    // With no middle line the bottom follows the top directly, at 18 + 10 = 28.
    EXPECT_TRUE(ShowsPicture(10, 28, 0, 91, 8, 8));
    EXPECT_TRUE(ShowsPicture(18, 28, 16, 91, 8, 8));
}

TEST_F(MenuTest, NothingIsDrawnOutsideTheScreen) {
    const std::string wide(60, 'W');
    // Sixty characters are 360 pixels wide and would start at -20, so both sides are cut, and of
    // the 8 rows only 196 to 199 remain.
    EXPECT_EQ(Painted([&] { DrawString(CXCenter, 196, CBlue, wide); }), (Rect{0, 196, W - 1, H - 1}));
    // The text would span columns -10 to 1 and rows -3 to 4; only the part from 0, 0 on may
    // appear.
    EXPECT_EQ(Painted([] { DrawString(-10, -3, CBlue, "AB"); }), (Rect{0, 0, 1, 4}));
    bool solid = false;
    EXPECT_EQ(Painted([] { DrawFrame(CXCenter, CYCenter, 400, 260); }, &solid), (Rect{0, 0, W - 1, H - 1}));
    EXPECT_TRUE(solid);
    EXPECT_EQ(Painted([] { DrawFrame(300, 190, 64, 64); }), (Rect{300, 188, W - 1, H - 1}));
}

TEST_F(MenuTest, StartMenuLayout) {
    PMenu menu = NewMenu(
        "HAUPTMENUE",
        NewMenuItem("NEUES SPIEL", 0,
                    NewMenuItem("SPIEL LADEN", 0,
                                NewMenuItem("INFO", 0,
                                            NewMenuItem("EDITOR", 1,
                                                        NewMenuItem("TESTEN", 3, NewMenuItem("ENDE", 2, nullptr)))))));
    bool solid = false;
    const Rect frame = Painted(
        [&] {
            // Scripted inside the callback because Painted calls it twice, and each run of the
            // menu uses up one Return.
            Script("key Return");
            Menu(menu);
        },
        &solid);
    KillMenu(menu);
    // The longest item has 11 characters: 6 x 11 + 8 = 74, raised to 80, gives columns 120 to 199.
    // Six items and the title line need 8 x 7 + 8 = 64 rows from 68 on, and the top piece begins 2
    // rows above.
    EXPECT_EQ(frame, (Rect{120, 66, 199, 131}));
    EXPECT_TRUE(solid);
    EXPECT_TRUE(ShowsGlyph(130, 67, 'H', CGray));  // title, 10 characters centred
    EXPECT_TRUE(ShowsGlyph(127, 80, 'N', CRed));   // selected item 1
    EXPECT_TRUE(ShowsGlyph(127, 88, 'S', CBlue));
    // Four characters are 24 wide, hence column 148; the sixth item lies 5 x 8 rows below the
    // first, at 80 + 40 = 120.
    EXPECT_TRUE(ShowsGlyph(148, 120, 'E', CBlue));  // item 6, "ENDE"
}

TEST_F(MenuTest, TitleWiderThanItemsSetsTheWidth) {
    PMenu menu = NewMenu("EIN LANGER TITEL", NewMenuItem("A", 1, nullptr));  // 96 pixels
    const Rect frame = Painted([&] {
        Script("key Return");
        Menu(menu);
    });
    KillMenu(menu);
    // The title's 96 pixels plus 8 for the edges make 104, already a multiple of 8.
    EXPECT_EQ(frame.left, 160 - 104 / 2);
    EXPECT_EQ(frame.right, 160 + 104 / 2 - 1);
}

TEST_F(MenuTest, KeysMoveTheSelectionAroundTheList) {
    struct Case {
        const char* keys;
        Word id;
    };
    // The selection wraps at both ends: three times Down in a list of three is back at the first
    // item, and Up from the first gives the last. A typed capital P acts like Down and H like Up,
    // while the small letters, Escape and Right leave the selection alone.
    for (const Case& c : {Case{"key Return", 10}, Case{"key Down\nkey Return", 20},
                          Case{"key Down\nkey Down\nkey Down\nkey Return", 10}, Case{"key Up\nkey Return", 30},
                          Case{"key Up\nkey Up\nkey Up\nkey Down\nkey Return", 20}, Case{"type P\nkey Return", 20},
                          Case{"type H\nkey Return", 30}, Case{"type p\ntype h\nkey Return", 10},
                          Case{"key Escape\nkey Right\nkey Return", 10}}) {
        EXPECT_EQ(ChooseFrom(NumberedMenu("WAHL", 3), c.keys), c.id) << c.keys;
    }
    // A menu without items returns 0 without reading a key.
    EXPECT_EQ(ChooseFrom(NewMenu("LEER", nullptr), "type x"), 0);
    // The x is still waiting, which shows that the empty menu took no input.
    EXPECT_EQ(platform::read_key(), 'x');
}

TEST_F(MenuTest, LongMenuShowsAWindowThatFollowsTheSelection) {
    bool solid = false;
    Rect frame{};
    frame = Painted([&] { EXPECT_EQ(ChooseFrom(NumberedMenu("LANG", 30), "key Up\nkey Return"), 300); }, &solid);
    // Nine columns of text, "ITEM 30" and two for the arrows, give 6 x 9 + 8 = 62, raised to 64.
    // The height is 8 x 23 + 8 = 192 for 22 items and the title.
    EXPECT_EQ(frame, (Rect{128, 2, 191, 195}));  // 22 items fit; two columns for the arrows
    EXPECT_TRUE(solid);
    // Up from the first item wraps to the thirtieth, so the window shows items 9 to 30. Its last
    // row is at 8 + 8 x 22 = 184.
    EXPECT_TRUE(ShowsGlyph(139, 184, 'I', CRed));  // "ITEM 30" in the last row
    EXPECT_TRUE(ShowsGlyph(169, 184, '3', CRed));
    EXPECT_TRUE(ShowsGlyph(172, 16, '9', CBlue));  // "ITEM 9" in the first row

    // Goes to item 30, wraps to item 1 and then moves on to item 2, so the window has to jump from
    // its end back to its start.
    EXPECT_EQ(ChooseFrom(NumberedMenu("LANG", 30), "key Up\nkey Down\nkey Down\nkey Return"), 20);
    EXPECT_TRUE(ShowsGlyph(142, 24, 'I', CRed));  // back at the top: item 2 in row 2
    EXPECT_TRUE(ShowsGlyph(142, 16, 'I', CBlue));
}

TEST_F(MenuTest, InBoxAcceptsOnlyItsCharacters) {
    struct Case {
        const std::string* validate;
        Byte max;
        const char* keys;
        const char* result;
    };
    // Characters outside the set are dropped without ending the input, as the capitals in "Ab*C.X"
    // are, and those beyond the maximum are ignored. Backspace on an empty line does nothing. Left
    // and Right arrive as K and M: the full set takes them as letters, while the file and number
    // sets refuse them.
    for (const Case& c : {
             Case{&CFileValidate, 12, "type level1.lvl\nkey Return", "level1.lvl"},
             Case{&CFileValidate, 12, "type Ab*C.X\nkey Return", "b*."},
             Case{&CNumValidate, 8, "type -12.5e+3\nkey Return", "-12.5+3"},
             Case{&CValidate, 20, "type Gr~n {Wald}!\nkey Return", "Gr~n {Wald}!"},
             Case{&CValidate, 3, "type abcd\nkey Return", "abc"},
             Case{&CValidate, 3, "type abcd\nkey Backspace\ntype x\nkey Return", "abx"},
             Case{&CValidate, 5, "key Backspace\ntype a\nkey Backspace\nkey Backspace\ntype b\nkey Return", "b"},
             Case{&CValidate, 5, "key Return", ""},
             Case{&CValidate, 5, "key Escape\nkey Tab\nkey Left\nkey Right\nkey Return", "KM"},
             Case{&CFileValidate, 5, "key Left\nkey Right\nkey Return", ""},
             Case{&CNumValidate, 5, "key Left\nkey Right\nkey Return", ""},
         }) {
        Script(c.keys);
        EXPECT_EQ(InBox("EINGABE:", *c.validate, c.max), c.result) << c.keys;
    }
}

TEST_F(MenuTest, InBoxDrawsOnTheVisibleScreenAndEndsWithoutCursor) {
    std::vector<Byte> other(W * H, 0);
    // Points drawing at another buffer. InBox must still draw on the visible screen, and the check
    // after the call shows that it leaves the base there.
    V_Base_Screen = other.data();
    bool solid = false;
    const Rect box = Painted(
        [] {
            Script("type ab\nkey Return");
            InBox("WELCHEN?", CFileValidate, 12);
        },
        &solid);
    EXPECT_EQ(V_Base_Screen, PSchirm);
    // The 14 is the maximum of 12 characters plus 2, so the box is sized by what may be typed and
    // not by the "ab" entered. Centred, 104 pixels start at 108.
    EXPECT_EQ(box, (Rect{108, 86, 211, 111}));  // 6 x 14 + 16 = 100, raised to 104
    EXPECT_TRUE(solid);
    EXPECT_TRUE(ShowsGlyph(136, 87, 'W', CGray));
    // " ab " centred at row 100: the cursor is gone.
    EXPECT_TRUE(ShowsGlyph(148, 100, ' ', CBlue));
    EXPECT_TRUE(ShowsGlyph(154, 100, 'a', CBlue));
    EXPECT_TRUE(ShowsGlyph(160, 100, 'b', CBlue));
    EXPECT_TRUE(ShowsGlyph(166, 100, ' ', CBlue));
}

TEST_F(MenuTest, OutBoxShowsTitleAndLineAndReturnsAtOnce) {
    // No keys are scripted here, as the box is expected to draw and return without input.
    const Rect box = Painted([] { OutBox("NACHRICHT:", "DATEI EXISTIERT NICHT!"); });
    EXPECT_EQ(box, (Rect{88, 86, 231, 111}));  // 6 x 22 + 8 = 140, raised to 144
    EXPECT_TRUE(ShowsGlyph(130, 87, 'N', CGray));
    EXPECT_TRUE(ShowsGlyph(94, 100, 'D', CBlue));
}

TEST_F(MenuTest, FileBoxWithoutMatchShowsANoteAndReadsOneKey) {
    test::write_file("level.lvl", {1});
    // A pattern with a directory in front finds nothing, although "*.lvl" alone would match the
    // file just written.
    for (const char* joker : {"*.xyz", "../*.lvl", "/tmp/*.lvl", ""}) {
        Script("key Space\nkey Return");
        EXPECT_EQ(FileBox(joker), "") << joker;
        EXPECT_TRUE(ShowsGlyph(136, 87, 'H', CGray));  // "HINWEIS:"
        EXPECT_TRUE(ShowsGlyph(94, 100, 'K', CBlue));  // "KEINE DATEI VORHANDEN!"
        // The note used up the Space, so the next key read must be the Return, code 13.
        EXPECT_EQ(platform::read_key(), 13) << "one key only";
    }
}

TEST_F(MenuTest, FileBoxListsMatchingNamesSortedAndScrolls) {
    // Written in falling order, so a sorted list cannot simply reflect the order of creation.
    for (int i = 29; i >= 0; --i)
        test::write_file("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".lvl", {1});
    // Would sort after the f names, so if it were listed, Up from the first entry would choose it
    // instead of "f29.lvl".
    test::write_file("other.dat", {1});
    struct Case {
        const char* keys;
        const char* name;
    };
    for (const Case& c : {Case{"key Return", "f00.lvl"}, Case{"key Down\nkey Down\nkey Down\nkey Return", "f03.lvl"},
                          Case{"key Up\nkey Return", "f29.lvl"}}) {
        Script(c.keys);
        // The pattern is in capitals and the names are not: matching ignores case.
        EXPECT_EQ(FileBox("*.LVL"), c.name) << c.keys;
    }
    EXPECT_TRUE(ShowsGlyph(139, 184, 'f', CRed));  // the last name in the window's last row
}

// 200 names, long and short by turns: the window keeps its frame and title on
// the screen, shows the names at its position, clears what longer names left
// in a row, and marks the names beyond it with arrows.
TEST_F(MenuTest, FileBoxWindowOnTwoHundredNames) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d%s.lvl", i, i % 2 ? "_langer_name" : "");
        names.push_back(name);
        test::write_file(name, {1});
    }
    // 19 characters and two for the arrows: 6 x 21 + 8 = 134, raised to 136.
    const Rect frame{92, 2, 227, 195};
    // Holds the bare frame, drawn apart from the screen, as the reference for each pixel that
    // belongs to neither a name nor an arrow.
    std::vector<Byte> frame_only(W * H, 0);
    V_Base_Screen = frame_only.data();
    DrawFrame(CXCenter, CYCenter, 6 * 21 + 8, 8 * 23 + 8);
    // Set back before FileBox runs, so that its drawing reaches the screen being checked.
    V_Base_Screen = PSchirm;
    const auto frame_at = [&](int x, int y) { return frame_only[size_t(y * W + x)]; };
    const Byte arrow_color = PatternPixel(FontCell(' ', CGray)->X, FontCell(' ', CGray)->Y);
    // The middle column of the arrows, 227 - 7 = 220. They reach 2 pixels to each side, 218 to
    // 222, and so stay clear of the longest name, which ends at column 216.
    const int arrow_x = frame.right - 7;

    struct Case {
        std::string keys;
        int first;   // index of the name in the window's first row
        int chosen;  // index of the name chosen
        bool up, down;
    };
    std::string down22;
    for (int i = 0; i < 22; ++i) down22 += "key Down\n";
    // The window has 22 rows. Up wraps to name 199, so the first row shows 199 - 21 = 178. After
    // 22 steps down, name 22 is one too far for a window starting at 0, which moves by a single
    // row to start at 1.
    for (const Case& c : {Case{"key Return", 0, 0, false, true}, Case{"key Up\nkey Return", 178, 199, true, false},
                          Case{down22 + "key Return", 1, 22, true, true}}) {
        SCOPED_TRACE(c.keys);
        std::fill_n(platform::screen(), W * H, Byte(0xEE));
        Script(c.keys);
        EXPECT_EQ(FileBox("*.lvl"), names[size_t(c.chosen)]);
        Rect drawn{W, H, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (ScreenAt(x, y) != 0xEE)
                    drawn = {std::min(drawn.left, x), std::min(drawn.top, y), std::max(drawn.right, x),
                             std::max(drawn.bottom, y)};
        EXPECT_EQ(drawn, frame);
        EXPECT_TRUE(ShowsGlyph(142, 3, 'D', CGray));  // "DATEI:"
        for (int k = 1; k <= 22; ++k) {
            const int row = 8 + 8 * k;
            // The window's rows count from 1 and the names from 0: in the third case row 22 shows
            // name 1 + 22 - 1 = 22, the chosen one.
            const int index = c.first + k - 1;
            const std::string& name = names[size_t(index)];
            // Each name is centred by its own length: 7 characters span columns 139 to 180, and 19
            // characters span 103 to 216. The right limit is exclusive.
            const int left = 160 - 3 * int(name.size()), right = left + 6 * int(name.size());
            for (size_t i = 0; i < name.size(); ++i)
                ASSERT_TRUE(ShowsGlyph(left + 6 * int(i), row, Byte(name[i]), index == c.chosen ? CRed : CBlue))
                    << "row " << k;
            const bool up = k == 1 && c.up, down = k == 22 && c.down;
            for (int y = row; y < row + 8; ++y)
                for (int x = frame.left; x <= frame.right; ++x) {
                    // The name's own pixels were compared by the glyph check above.
                    if (x >= left && x < right) continue;
                    const int dx = std::abs(x - arrow_x), dy = y - row - 2;
                    const bool in_arrow_rows = dy >= 0 && dy < 3;
                    // An arrow is three rows high, starting 2 rows into the cell. Pointing up it
                    // is 1, 3 and 5 pixels wide from top to bottom, pointing down 5, 3 and 1.
                    const bool arrow = in_arrow_rows && ((up && dx <= dy) || (down && dx <= 2 - dy));
                    // Pixels left over from a longer name show up here. Long and short names
                    // alternate, so moving the window by one row puts short names where long ones
                    // stood.
                    ASSERT_EQ(ScreenAt(x, y), arrow ? arrow_color : frame_at(x, y))
                        << "row " << k << " at " << x << ", " << y;
                }
        }
    }
}

TEST_F(MenuTest, FileBoxShowsNamesTooWideForTheScreenShortened) {
    const std::string name = std::string(30, 'a') + std::string(26, 'b') + ".lvl";  // 60 characters
    test::write_file(name, {1});
    Script("key Return");
    // Only the display is shortened; the result is the full name, which can still be used to open
    // the file.
    EXPECT_EQ(FileBox("*.lvl"), name);
    // The first 24 and the last 23 characters remain, joined by three dots, so the extension stays
    // visible. Fifty characters are 300 pixels wide and start at column 10.
    const std::string shown = std::string(24, 'a') + "..." + std::string(19, 'b') + ".lvl";  // 50
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_TRUE(ShowsGlyph(10 + 6 * int(i), 100, Byte(shown[i]), CRed)) << i;
}

TEST_F(MenuTest, MenuRecordsComeFromTheHeap) {
    const int32_t before = platform::mem_avail();
    PMenu menu = NumberedMenu("X", 3);
    // Each of the three items takes a block of 262 bytes and the menu itself one of 260, each
    // rounded up separately by the heap.
    EXPECT_EQ(before - platform::mem_avail(), 3 * RoundedHeapSize(262) + RoundedHeapSize(260));
    const TAusdehnung extent = ItemCount(menu->Items);
    // The extent is counted in characters and items, not in pixels: "ITEM 1" has 6 characters.
    EXPECT_EQ(extent.X, 6);
    EXPECT_EQ(extent.Y, 3);
    KillMenu(menu);
    // A null menu is accepted and must leave the free memory unchanged.
    KillMenu(nullptr);
    EXPECT_EQ(platform::mem_avail(), before);
}

// The data set's "lib.pic": every sign drawn, and text cells that blend into
// the frame's filling and title bar, so no seams show around texts.
TEST_F(MenuTest, DataSetPictureFitsTheLayout) {
    const std::vector<Byte> made = test::read_file(std::string(LUMA_DATA_DIR) + "/lib.pic");
    // An empty result is taken to mean the file is absent, so the test is skipped and not failed.
    if (made.empty()) GTEST_SKIP() << "data set not built";
    test::write_file("lib.pic", made);
    // Loads again, because the fixture's start-up has already read the patterned picture that was
    // just overwritten.
    Tak_Menu_Init();
    const Byte* pic = VMM_Pointer(MenPic.Image);
    ASSERT_NE(pic, nullptr);
    auto at = [&](int x, int y) { return pic[y * W + x]; };
    auto uniform = [&](int x, int y, int w, int h, Byte c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (at(i, j) != c) return false;
        return true;
    };
    Byte background[3];
    for (Byte color = CGray; color <= CRed; ++color) {
        const TFontCell blank = FontCell(' ', color).value();
        // Any pixel of the blank would serve, since the next check demands that the whole cell has
        // one colour.
        background[color] = at(blank.X, blank.Y);
        EXPECT_TRUE(uniform(blank.X, blank.Y, 6, 8, background[color]));
        for (int c = '!'; c <= '~'; ++c) {
            const TFontCell cell = FontCell(Byte(c), color).value();
            EXPECT_FALSE(uniform(cell.X, cell.Y, 6, 8, background[color])) << "no ink: " << char(c);
        }
    }
    // Items are drawn in blue or red cells inside the frame, so the blue blank's colour is the one
    // the frame's filling has to match.
    const Byte fill = background[CBlue];
    EXPECT_TRUE(uniform(8, 83, 8, 8, fill));                // inner filling
    EXPECT_TRUE(uniform(4, 83, 4, 8, fill));                // left edge within 4 pixels
    EXPECT_TRUE(uniform(16, 83, 4, 8, fill));               // right edge within 4 pixels
    EXPECT_TRUE(uniform(4, 91, 16, 4, fill));               // bottom edge below the last item
    EXPECT_TRUE(uniform(4, 74, 16, 8, background[CGray]));  // title bar
    int brightest = 0;
    for (const auto& rgb : MenPic.Color) brightest = std::max(brightest, rgb[0] + rgb[1] + rgb[2]);
    // The sum of a colour whose three parts are all 63, the top value of a 6 bit palette entry.
    EXPECT_EQ(brightest, 3 * 63);
    // Compares each of ten 8 x 12 cells with its own top left pixel; a cell of one single colour
    // would mean nothing is drawn there. The cells begin at column 206, the last one at 278.
    for (int d = 0; d < 10; ++d) EXPECT_FALSE(uniform(206 + 8 * d, 0, 8, 12, at(206 + 8 * d, 0))) << d;
}

TEST(Conversions, Str2Num) {
    struct Case {
        const char* text;
        Integer value;
    };
    // Results are cut to 16 bits with a sign: 40000 - 65536 = -25536, and 2147483647 ends in
    // sixteen set bits, giving -1. Leading blanks and a $ for hexadecimal are accepted, but a
    // trailing blank, a stray character or a number too large makes the whole text 0.
    for (const Case& c :
         {Case{"12", 12}, Case{"-7", -7}, Case{"+7", 7}, Case{"", 0}, Case{"   ", 0}, Case{"1.5", 0},
          Case{"40000", -25536}, Case{"$1F", 31}, Case{"-$10", -16}, Case{"$", 0}, Case{"-", 0}, Case{"  42", 42},
          Case{"42 ", 0}, Case{"4x", 0}, Case{"2147483647", -1}, Case{"2147483648", 0}, Case{"-2147483648", 0},
          Case{"99999999999999999999", 0}, Case{"$G", 0}}) {
        EXPECT_EQ(Str2Num(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(Conversions, Num2StrAndBol2Str) {
    EXPECT_EQ(Num2Str(-5), "-5");
    EXPECT_EQ(Num2Str(0), "0");
    // Stays positive, unlike in Str2Num: the argument is wider than 16 bits.
    EXPECT_EQ(Num2Str(40000), "40000");
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
    // cannot be written as one negated int literal.
    EXPECT_EQ(Num2Str(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(Bol2Str(true), "true");
    EXPECT_EQ(Bol2Str(false), "false");
}

TEST(ValidationSets, HoldTheirCharacters) {
    // The characters from blank, 32, to tilde, 126, are 126 - 32 + 1 = 95.
    EXPECT_EQ(CValidate.size(), 95u);
    EXPECT_EQ(CValidate.front(), ' ');
    EXPECT_EQ(CValidate.back(), '~');
    EXPECT_EQ(CFileValidate.size(), 39u);
    EXPECT_EQ(CNumValidate, "+-.0123456789");
}

}  // namespace
