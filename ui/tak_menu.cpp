#include "ui/tak_menu.h"

#include <algorithm>
#include <cstdint>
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

constexpr Byte kEnter = 13;
constexpr Byte kBackspace = 8;
constexpr Byte kNextItem = 'P';      // also the second character of cursor down
constexpr Byte kPreviousItem = 'H';  // also the second character of cursor up

// Menu layout: rows Y0 - 5 (title) and Y0 + 8k (item k); a box's title and line.
constexpr int kMenuTitleAbove = 5;
constexpr int kMaxVisibleItems = 22;
constexpr int kBoxTitleRow = 87;
constexpr int kBoxLineRow = 100;
constexpr int kBoxHeight = 24;

// Heap sizes of the records as the run time allocates them.
constexpr Word MenItemRecordSize = 262;
constexpr Word MenuRecordSize = 260;

template <class T>
T* NewHeapRecord(Word Size) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* block = nullptr;
    GetMem(block, Size);
    return new (block) T{};
}

template <class T>
void DisposeHeapRecord(T* Record, Word Size) {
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

TFontCell GlyphOrBlank(Byte c, Byte Color) {
    return FontCell(c, Color).value_or(FontCell(' ', Color).value());
}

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

void DrawMenuItems(PMenItem Items, int First, int Visible, int Selected, int Y0) {
    PMenItem item = ItemAt(Items, First);
    for (int k = 1; k <= Visible; ++k, item = item->Next) {
        const Byte color = First + k - 1 == Selected ? CRed : CBlue;
        DrawString(CXCenter, Integer(Y0 + CSmalldY * k), color, item->Info);
    }
}

// Reads one character and clicks.
Byte ReadKeyClicked() {
    const Byte c = platform::read_key();
    Plik();
    return c;
}

// The frame and title of a message or input box, on the visible screen.
void DrawBox(const std::string& Titel, int dX) {
    V_Base_Screen = PSchirm;
    DrawFrame(CXCenter, CYCenter, Integer(dX), kBoxHeight);
    DrawString(CXCenter, kBoxTitleRow, CGray, Titel);
}

int TextWidth(size_t Characters) { return int(std::min(Characters, kMaxText)) * CSmalldX; }

std::vector<std::string> MatchingNames(const std::string& Joker) {
    if (!platform::is_plain_name(Joker)) return {};
    return platform::find_files(Assign(Joker));
}

int DigitValue(char c, int Base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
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
    const TAusdehnung extent = ItemCount(Was->Items);
    const int count = extent.Y;
    if (count == 0) return 0;
    const int visible = std::min(count, kMaxVisibleItems);
    const int dX = CSmalldX * std::max<int>(int(Was->Titel.size()), extent.X);
    const int dY = CSmalldY * (visible + 1);
    const int y0 = kCentreY - dY / 2;
    DrawFrame(CXCenter, CYCenter, Integer(dX + 8), Integer(dY + 8));
    DrawString(CXCenter, Integer(y0 - kMenuTitleAbove), CGray, Was->Titel);
    int selected = 0;
    int first = 0;
    for (;;) {
        DrawMenuItems(Was->Items, first, visible, selected, y0);
        const Byte c = ReadKeyClicked();
        if (c == kEnter) break;
        if (c == kNextItem) selected = (selected + 1) % count;
        if (c == kPreviousItem) selected = (selected + count - 1) % count;
        first = std::clamp(first, selected - visible + 1, selected);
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
    constexpr size_t BoxChars = 52;  // the widest line a box holds
    std::string Text = Was;
    if (Text.size() > BoxChars) {
        const size_t colon = Text.rfind(": ");
        if (colon != std::string::npos) Text = Text.substr(colon + 2);
        Text = Text.substr(0, BoxChars);
    }
    OutBox(Titel, Text);
    platform::read_key();
}

std::string InBox(const std::string& Titel, const std::string& Validate, Byte Max) {
    DrawBox(Titel, TextWidth(std::max<size_t>(Titel.size(), size_t{Max} + 2)) + 16);
    std::string s;
    for (;;) {
        DrawString(CXCenter, kBoxLineRow, CBlue, " " + s + "_ ");
        const Byte c = ReadKeyClicked();
        if (c == kEnter) break;
        if (c == kBackspace) {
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
    for (size_t i = names.size(); i-- > 0;) items = NewMenuItem(names[i], Word(i + 1), items);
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
