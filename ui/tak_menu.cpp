#include "ui/tak_menu.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "gfx/afs.h"
#include "gfx/ags.h"
#include "level/tak_typs.h"
#include "memory/vmm.h"
#include "platform/platform.h"

TPic MenPic;

namespace {

std::string CharacterRange(char first, char last) {
    std::string s;
    for (int c = first; c <= last; ++c) s += char(c);
    return s;
}

}  // namespace

const std::string CValidate = CharacterRange(' ', '~');
const std::string CFileValidate = "abcdefghijklmnopqrstuvwxyz._0123456789*";
const std::string CNumValidate = "+-.0123456789";

namespace {

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;
constexpr int kCentreX = 160;
constexpr int kCentreY = 100;
constexpr int kTextRowDefault = 96;
constexpr size_t kMaxText = 255;

constexpr Byte kNextItem = platform::kCharDown;    // also 'P' typed
constexpr Byte kPreviousItem = platform::kCharUp;  // also 'H' typed

// Menu layout: rows Y0 - 5 (title) and Y0 + 8k (item k); a box's title and
// line. A box of more lines grows downwards, 8 rows a line.
constexpr int kMenuTitleAbove = 5;
constexpr int kMaxVisibleItems = 22;
constexpr int kBoxTop = 88;
constexpr int kBoxTitleRow = 87;
constexpr int kBoxLineRow = 100;
constexpr int kBoxHeight = 24;

// A list longer than its window is wider by two characters: room for the
// arrows at its right edge that show more items above or below.
constexpr int kScrollColumns = 2;
constexpr int kArrowInset = 7;  // arrow's centre column, from the frame's right edge
constexpr int kArrowDrop = 2;   // arrow's top row, below its item row's top
// The widest name the file chooser shows whole: its scrolling frame then
// takes the 320 columns.
constexpr size_t kFileBoxChars = 50;
constexpr size_t kBoxChars = 52;  // the widest line a box holds

// Heap sizes of the records as the run time allocates them.
constexpr Word MenItemRecordSize = 262;
constexpr Word MenuRecordSize = 260;

template <class T> T* NewHeapRecord(Word Size) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* block = nullptr;
    GetMem(block, Size);
    return new (block) T{};
}

template <class T> void DisposeHeapRecord(T* Record, Word Size) {
    Record->~T();
    void* block = Record;
    FreeMem(block, Size);
}

// The pixels of "lib.pic", fetched anew for every copy; nullptr unless the
// block holds a whole 320 x 200 picture.
const Byte* PicturePixels() {
    if (MenPic.dX != kWidth || VMM_Size(MenPic.Image) < Longint{kWidth} * kHeight) return nullptr;
    return VMM_Pointer(MenPic.Image);
}

void CopyFromPicture(int FromX, int FromY, int dX, int dY, int ToX, int ToY) {
    const Byte* pixels = PicturePixels();
    if (pixels == nullptr || V_Base_Screen == nullptr) return;
    AGS_Screen_Copy(FromX, FromY, ToX, ToY, dX, dY, pixels, V_Base_Screen);
}

TFontCell GlyphOrBlank(Byte c, Byte Color) { return FontCell(c, Color).value_or(FontCell(' ', Color).value()); }

// Next multiple of 8 (a multiple stays).
int RoundUpToPiece(int v) { return v % FramePieceSide == 0 ? v : (v / FramePieceSide + 1) * FramePieceSide; }

// One line of frame pieces: left, repeated middles, right.
void DrawPieceLine(int PieceRow, int PieceHeight, int X, int Y, int dX) {
    const int middles = dX / FramePieceSide - 2;
    CopyFromPicture(0, PieceRow, FramePieceSide, PieceHeight, X, Y);
    for (int j = 1; j <= middles; ++j)
        CopyFromPicture(FramePieceSide, PieceRow, FramePieceSide, PieceHeight, X + FramePieceSide * j, Y);
    CopyFromPicture(2 * FramePieceSide, PieceRow, FramePieceSide, PieceHeight, X + dX - FramePieceSide, Y);
}

std::string Limited(const std::string& Text) { return Text.substr(0, kMaxText); }

PMenItem ItemAt(PMenItem Items, int Index) {
    for (; Index > 0; --Index) Items = Items->Next;
    return Items;
}

// Where a menu lies: the frame, the title at row Y0 - 5 and Rows item rows
// at Y0 + 8k, each showing item First + k - 1.
struct MenuWindow {
    int Count = 0;  // items in the list
    int Rows = 0;
    int dX = 0;  // width of the text area in pixels
    int Y0 = 0;
    int First = 0;

    bool Scrolls() const { return Rows < Count; }
    int FrameWidth() const { return RoundUpToPiece(dX + 8); }
    int FrameRight() const { return kCentreX + FrameWidth() / 2 - 1; }
    int RowTop(int k) const { return Y0 + CSmalldY * k; }
};

MenuWindow LayMenu(const PMenu Was) {
    const TAusdehnung extent = ItemCount(Was->Items);
    MenuWindow w;
    w.Count = extent.Y;
    w.Rows = std::min(w.Count, kMaxVisibleItems);
    const int chars = std::max<int>(int(Was->Titel.size()), extent.X) + (w.Scrolls() ? kScrollColumns : 0);
    w.dX = CSmalldX * chars;
    w.Y0 = kCentreY - CSmalldY * (w.Rows + 1) / 2;
    return w;
}

// The frame and title; the frame's filling clears what items showed before.
void DrawMenuFrame(const std::string& Titel, const MenuWindow& W) {
    DrawFrame(CXCenter, CYCenter, Integer(W.dX + 8), Integer(CSmalldY * (W.Rows + 1) + 8));
    DrawString(CXCenter, Integer(W.Y0 - kMenuTitleAbove), CGray, Titel);
}

void DrawMenuItems(PMenItem Items, const MenuWindow& W, int Selected) {
    PMenItem item = ItemAt(Items, W.First);
    for (int k = 1; k <= W.Rows; ++k, item = item->Next) {
        const Byte color = W.First + k - 1 == Selected ? CRed : CBlue;
        DrawString(CXCenter, Integer(W.RowTop(k)), color, item->Info);
    }
}

void PutPixel(int X, int Y, Byte Color) {
    if (V_Base_Screen != nullptr && X >= 0 && X < kWidth && Y >= 0 && Y < kHeight)
        V_Base_Screen[Y * kWidth + X] = Color;
}

// The title bar's colour: the blank of the title font.
Byte TitleBarColor() {
    const Byte* pixels = PicturePixels();
    const TFontCell blank = FontCell(' ', CGray).value();
    return pixels == nullptr ? 0 : pixels[blank.Y * kWidth + blank.X];
}

// A triangle 5 pixels wide and 3 high pointing up or down, centred on column X.
void DrawArrow(int X, int Top, bool Up) {
    const Byte color = TitleBarColor();
    for (int row = 0; row < 3; ++row) {
        const int half = Up ? row : 2 - row;
        for (int dx = -half; dx <= half; ++dx) PutPixel(X + dx, Top + row, color);
    }
}

// Arrows in the first and last rows while items lie above or below the window.
void DrawScrollArrows(const MenuWindow& W) {
    const int x = W.FrameRight() - kArrowInset;
    if (W.First > 0) DrawArrow(x, W.RowTop(1) + kArrowDrop, true);
    if (W.First + W.Rows < W.Count) DrawArrow(x, W.RowTop(W.Rows) + kArrowDrop, false);
}

// A text of at most Chars characters: a longer one keeps its beginning and
// end around "...".
std::string Fitted(const std::string& Text, size_t Chars) {
    if (Text.size() <= Chars) return Text;
    const size_t tail = (Chars - 3) / 2;
    return Text.substr(0, Chars - 3 - tail) + "..." + Text.substr(Text.size() - tail);
}

int TextWidth(size_t Characters) { return int(std::min(Characters, kMaxText)) * CSmalldX; }

// Reads one character and clicks.
Byte ReadKeyClicked() {
    const Byte c = platform::read_key();
    Plik();
    return c;
}

// The frame and title of a message or input box of Lines lines, on the
// visible screen.
void DrawBox(const std::string& Titel, int dX, int Lines = 1) {
    V_Base_Screen = PSchirm;
    DrawFrame(CXCenter, kBoxTop, Integer(dX), Integer(kBoxHeight + CSmalldY * (Lines - 1)));
    DrawString(CXCenter, kBoxTitleRow, CGray, Titel);
}

// A message box of two lines; returns at once.
void OutBoxTwoLines(const std::string& Titel, const std::string& Was, const std::string& Zusatz) {
    DrawBox(Titel, TextWidth(std::max({Titel.size(), Was.size(), Zusatz.size()})) + 8, 2);
    DrawString(CXCenter, kBoxLineRow, CBlue, Was);
    DrawString(CXCenter, kBoxLineRow + CSmalldY, CBlue, Zusatz);
}

// The whole story of a failure, for whoever looks after the player.
void Report(const std::string& Detail) {
    std::fprintf(stderr, "%s\n", Detail.c_str());
    Log(Detail);
}

// Where the memory manager looks for a name, as a whole path.
std::string LookedFor(const std::string& Name) {
    std::error_code ignored;
    const std::filesystem::path path = std::filesystem::absolute(platform::read_path(Assign(Name)), ignored);
    return path.string();
}

std::vector<std::string> MatchingNames(const std::string& Joker) {
    if (!platform::is_plain_name(Joker)) return {};
    return platform::find_files(Assign(Joker));
}

int DigitValue(char c, int Base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < Base ? d : -1;
}

}  // namespace

std::optional<TFontCell> FontCell(Byte c, Byte Color) {
    const int variant = FontVariantRows * Color;
    if (c < ' ') return std::nullopt;
    if (c < 'A') return TFontCell{Integer((c - ' ') * CSmalldX), Integer(variant)};
    if (c < 'a') return TFontCell{Integer((c - 'A') * CSmalldX), Integer(variant + CSmalldY)};
    const int x = (c - 'a') * CSmalldX;
    if (x + CSmalldX > kWidth) return std::nullopt;
    return TFontCell{Integer(x), Integer(variant + 2 * CSmalldY)};
}

Integer PixelCount(const std::string& Was) { return Integer(TextWidth(Was.size())); }

void DrawString(Integer X, Integer Y, Byte Color, const std::string& Was) {
    const int x = X == CXCenter ? kCentreX - PixelCount(Was) / 2 : X;
    const int y = Y == CYCenter ? kTextRowDefault : Y;
    for (size_t i = 0; i < Was.size(); ++i) {
        const int at = x + int(i) * CSmalldX;
        if (at >= kWidth) break;
        const TFontCell cell = GlyphOrBlank(Byte(Was[i]), Color);
        CopyFromPicture(cell.X, cell.Y, CSmalldX, CSmalldY, at, y);
    }
}

void DrawFrame(Integer X, Integer Y, Integer dX, Integer dY) {
    const int w = RoundUpToPiece(dX);
    const int h = RoundUpToPiece(dY);
    const int x = X == CXCenter ? kCentreX - w / 2 : X;
    const int y = Y == CYCenter ? kCentreY - h / 2 : Y;
    DrawPieceLine(FrameTopRow, FrameTopHeight, x, y - 2, w);
    for (int j = 1; j <= h / FramePieceSide - 2; ++j)
        DrawPieceLine(FrameMiddleRow, FramePieceSide, x, y + FramePieceSide * j, w);
    DrawPieceLine(FrameBottomRow, FramePieceSide, x, y + h - FramePieceSide, w);
}

void Plik() {
    platform::sound(1000);
    platform::delay(5);
    platform::nosound();
}

PMenItem NewMenuItem(const std::string& Info, Word Id, PMenItem Next) {
    PMenItem item = NewHeapRecord<TMenItem>(MenItemRecordSize);
    item->Info = Limited(Info);
    item->Id = Id;
    item->Next = Next;
    return item;
}

PMenu NewMenu(const std::string& Titel, PMenItem Items) {
    PMenu menu = NewHeapRecord<TMenu>(MenuRecordSize);
    menu->Titel = Limited(Titel);
    menu->Items = Items;
    return menu;
}

void KillMenu(PMenu Was) {
    if (Was == nullptr) return;
    for (PMenItem item = Was->Items; item != nullptr;) {
        PMenItem next = item->Next;
        DisposeHeapRecord(item, MenItemRecordSize);
        item = next;
    }
    DisposeHeapRecord(Was, MenuRecordSize);
}

TAusdehnung ItemCount(PMenItem Was) {
    TAusdehnung extent;
    for (; Was != nullptr; Was = Was->Next) {
        extent.X = std::max(extent.X, Integer(Was->Info.size()));
        ++extent.Y;
    }
    return extent;
}

Word Menu(PMenu Was) {
    MenuWindow window = LayMenu(Was);
    const int count = window.Count;
    if (count == 0) return 0;
    int selected = 0;
    for (;;) {
        DrawMenuFrame(Was->Titel, window);
        DrawMenuItems(Was->Items, window, selected);
        DrawScrollArrows(window);
        const Byte c = ReadKeyClicked();
        if (c == platform::kCharEnter) break;
        if (c == kNextItem) selected = (selected + 1) % count;
        if (c == kPreviousItem) selected = (selected + count - 1) % count;
        window.First = std::clamp(window.First, selected - window.Rows + 1, selected);
    }
    return ItemAt(Was->Items, selected)->Id;
}

Word MenuOnce(PMenu Was) {
    const std::unique_ptr<TMenu, void (*)(PMenu)> Shown(Was, KillMenu);
    return Menu(Shown.get());
}

void OutBox(const std::string& Titel, const std::string& Was) {
    DrawBox(Titel, TextWidth(std::max(Titel.size(), Was.size())) + 8);
    DrawString(CXCenter, kBoxLineRow, CBlue, Was);
}

void OutBoxKey(const std::string& Titel, const std::string& Was) {
    OutBox(Titel, Was);
    platform::read_key();
}

void FailureBox(const std::string& Titel, const std::string& Was, const std::string& Detail) {
    Report(Detail);
    OutBoxKey(Titel, Was);
}

void NoFileBox(const std::string& Titel, const std::string& Was, const std::string& Name) {
    if (Name.empty()) {
        Report("Kein Dateiname angegeben.");
        OutBoxTwoLines(Titel, Was, "KEIN NAME ANGEGEBEN");
    } else {
        Report("Datei \"" + Name + "\" nicht gefunden (gesucht: " + LookedFor(Name) + ").");
        OutBoxTwoLines(Titel, Was, Fitted("GESUCHT: \"" + Name + "\"", kBoxChars));
    }
    platform::read_key();
}

std::string InBox(const std::string& Titel, const std::string& Validate, Byte Max) {
    DrawBox(Titel, TextWidth(std::max<size_t>(Titel.size(), size_t{Max} + 2)) + 16);
    std::string s;
    for (;;) {
        DrawString(CXCenter, kBoxLineRow, CBlue, " " + s + "_ ");
        const Byte c = ReadKeyClicked();
        if (c == platform::kCharEnter) break;
        if (c == platform::kCharBackspace) {
            if (!s.empty()) s.pop_back();
        } else if (s.size() < Max && Validate.find(char(c)) != std::string::npos) {
            s += char(c);
        }
    }
    DrawString(CXCenter, kBoxLineRow, CBlue, " " + s + " ");
    return s;
}

std::string FileBox(const std::string& Joker) {
    const std::vector<std::string> names = MatchingNames(Joker);
    if (names.empty()) {
        OutBox("HINWEIS:", "KEINE DATEI VORHANDEN!");
        platform::read_key();
        return "";
    }
    PMenItem items = nullptr;
    for (size_t i = names.size(); i-- > 0;) items = NewMenuItem(Fitted(names[i], kFileBoxChars), Word(i + 1), items);
    PMenu menu = NewMenu("DATEI:", items);
    const Word id = Menu(menu);
    KillMenu(menu);
    return id >= 1 && id <= names.size() ? names[id - 1] : "";
}

Integer Str2Num(const std::string& Was) {
    constexpr int64_t kBeyond = int64_t{1} << 32;
    size_t i = Was.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    const bool negative = Was[i] == '-';
    if (Was[i] == '+' || Was[i] == '-') ++i;
    int base = 10;
    if (i < Was.size() && Was[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == Was.size()) return 0;
    int64_t value = 0;
    for (; i < Was.size(); ++i) {
        const int d = DigitValue(Was[i], base);
        if (d < 0) return 0;
        value = std::min(value * base + d, kBeyond);
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return Integer(uint16_t(value));
}

std::string Num2Str(Longint Was) { return std::to_string(Was); }

std::string Bol2Str(bool Was) { return Was ? "true" : "false"; }

void Tak_Menu_Init() {
    Log("Lade \"lib.pic\" (Men\x81).");
    MenPic = TPic{};
    AFS_Load_Pic("lib.pic", MenPic);
    Log("Geladen.");
}
