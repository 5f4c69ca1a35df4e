// Tak_Menu: bitmap text and frames cut from "lib.pic", pop-up menus, message
// and input boxes, the file chooser and the value conversions of the dialogs.
#pragma once
#include <optional>
#include <string>

#include "gfx/atv.h"

// "lib.pic": the font in three colour variants, the frame pieces, the score
// digits and the program's palette. Loaded by Tak_Menu_Init for the whole run.
extern TPic MenPic;

// Layout of "lib.pic".
constexpr Integer FontVariantRows = 24;  // variant n: rows 24n .. 24n+23
constexpr Integer FramePieceSide = 8;
constexpr Integer FrameTopRow = 73;  // 10 rows high
constexpr Integer FrameTopHeight = 10;
constexpr Integer FrameMiddleRow = 83;  // 8 rows high
constexpr Integer FrameBottomRow = 91;  // 8 rows high
constexpr Integer ScoreDigitX = 206;    // digit d at (206 + 8d, 0)
constexpr Integer ScoreDigitDX = 8;
constexpr Integer ScoreDigitDY = 12;

struct TMenItem {
    std::string Info;
    Word Id = 0;
    TMenItem* Next = nullptr;
};
using PMenItem = TMenItem*;

struct TMenu {
    std::string Titel;
    PMenItem Items = nullptr;
};
using PMenu = TMenu*;

// Extent of an item list: longest text in characters, number of items.
struct TAusdehnung {
    Integer X = 0;
    Integer Y = 0;
};

// Character sets for InBox.
extern const std::string CValidate;      // 32 .. 126
extern const std::string CFileValidate;  // small letters, "._", digits, "*"
extern const std::string CNumValidate;   // "+-.0123456789"

// Top-left corner in "lib.pic" of the glyph cell of c in colour variant
// Color; none for characters without a cell (below the blank, or right of the
// picture's last column).
struct TFontCell {
    Integer X = 0;
    Integer Y = 0;
};
std::optional<TFontCell> FontCell(Byte c, Byte Color);

// Width of a text in pixels.
Integer PixelCount(const std::string& Was);
// Text in colour variant Color (CGray, CBlue, CRed) at (X, Y); X = -1 centres
// it, Y = -1 puts it at row 96. A character without a cell shows the blank.
// Clipped to the screen.
void DrawString(Integer X, Integer Y, Byte Color, const std::string& Was);
// Framed, filled box; dX and dY are raised to multiples of 8, the top line of
// pieces starts 2 rows above Y; -1 centres on that axis. Clipped to the screen.
void DrawFrame(Integer X, Integer Y, Integer dX, Integer dY);
// The key click: 1000 Hz for 5 ms.
void Plik();

PMenItem NewMenuItem(const std::string& Info, Word Id, PMenItem Next);
PMenu NewMenu(const std::string& Titel, PMenItem Items);
// Frees the menu and all its items; nil does nothing.
void KillMenu(PMenu Was);
TAusdehnung ItemCount(PMenItem Was);

// Shows the menu (at least one item) and returns the chosen item's Id. Longer
// lists than the screen holds show a window of 22 rows that follows the
// selection, with arrows at its right edge while items lie above or below.
Word Menu(PMenu Was);
// Shows a menu built for this one choice and frees it, also when the program
// unwinds meanwhile; the chosen item's Id.
Word MenuOnce(PMenu Was);
// A box with a title and one line; returns at once.
void OutBox(const std::string& Titel, const std::string& Was);
// OutBox, then waits for one key. A box holds texts of up to 52 characters.
void OutBoxKey(const std::string& Titel, const std::string& Was);
// A failure the player confirms: Was (short, in a player's words) in a box,
// Detail (the whole story) on stderr and in the log book.
void FailureBox(const std::string& Titel, const std::string& Was, const std::string& Detail);
// The note Was that no file Name exists: the box shows below Was the name
// looked for; stderr and the log book the whole path. Waits for one key.
void NoFileBox(const std::string& Titel, const std::string& Was, const std::string& Name);
// Reads up to Max characters from Validate until Enter.
std::string InBox(const std::string& Titel, const std::string& Validate, Byte Max);
// Lets the user choose among the data directory's names matching Joker,
// sorted; "" when nothing matches (after a note and one key). A name longer
// than 50 characters is shown with "..." in its middle.
std::string FileBox(const std::string& Joker);

Integer Str2Num(const std::string& Was);
std::string Num2Str(Longint Was);
std::string Bol2Str(bool Was);

// Log lines and "lib.pic" into MenPic. Re-initialises.
void Tak_Menu_Init();
