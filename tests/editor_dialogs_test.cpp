// The editor's dialogs: tile sets, layers, layer flags and the entity dialogs,
// driven by scripted keys; what they showed is read back from the screen.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "tests/editor_support.h"
#include "tests/image_files.h"

namespace {

using namespace Tak_Edit;

// Drives the editor's dialogs with scripted keys and then checks the records they changed and the
// picture they left. A test builds records, hands a key script to Script, opens the dialog, and
// reads the result. A script that ends on the dialog's finishing item lets the call return; a
// script that stops earlier ends in platform::QuitRequest with the open menu or box still on the
// screen, which is how prompts and notes are read. The screen checks work by drawing the expected
// text again. Key scripts count positions from a menu's first item, so they depend on each
// dialog's item order.
enum class Dialog { Sign, Wesen, Held, Plat, Ebene, Flags };

// One record of each kind with values that show in the dialogs.
struct Records {
    // MakeRecords also puts S, W and P into the editor's lists. Held has no member here because
    // the editor keeps it in a global.
    PSign S;
    PWesen W;
    PPlat P;
    PEbene E;
};

// Keys that choose the index-th item of a menu (from 0), and text typed into an input box.
std::string Pick(int index) {
    // Right only for a menu that opens on its first item. Pick(2) gives Down, Down, Return;
    // Pick(0) is a bare Return.
    std::string keys;
    for (int i = 0; i < index; ++i) keys += "key Down\n";
    return keys + "key Return\n";
}

// The Return after the text confirms the box. An empty entry is scripted as a lone Return instead,
// as DivisorsBelowOneAreRefused does.
std::string Type(const std::string& text) { return "type " + text + "\nkey Return\n"; }

// Must agree with the item lists in MenusShowTheCurrentValues, since Last derives the finishing
// item from it; a wrong count would end a script on another item. Wesen, Held and Ebene share the
// default of 7.
int ItemCount(Dialog d) {
    switch (d) {
        case Dialog::Sign: return 6;
        case Dialog::Plat: return 15;
        case Dialog::Flags: return 5;
        default: return 7;
    }
}

// Chooses the item that leaves the dialog. For Sign this is Pick(5): five times Down, then Return.
std::string Last(Dialog d) { return Pick(ItemCount(d) - 1); }

// Rows of a menu of n items: the title, and item k (from 1).
int TitleRow(int n) { return 100 - 4 * (n + 1) - 5; }
// Rows are 8 apart and every added item moves the first one up by 4, so the items stay centred on
// row 100. With n = 5 the title is at 71 and the items run from 84 to 116; with n = 15 they run
// from 44 to 156.
int ItemRow(int n, int k) { return 100 - 4 * (n + 1) + 8 * k; }
// Used for input boxes and for notes alike: the prompt or the title stands here, a note's first
// text line at BoxLineRow and a second one CSmalldY lower.
constexpr int BoxTitleRow = 87;
constexpr int BoxLineRow = 100;

// Shifts every pixel by the same amount, wrapping at 256. With offsets 0 and 100 two pictures of
// one size differ in every pixel, so one cannot be taken for the other.
std::vector<Byte> CelPixels(Byte offset) {
    std::vector<Byte> p = test::pattern_pixels(8, 6);
    for (Byte& b : p) b = Byte(b + offset);
    return p;
}

class EditorDialogs : public test::Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the rest
        // would go on with a fixture that was not set up.
        if (IsSkipped()) return;
        MakeLevel();
        // The order counts: a new layer is expected to take a.dat, and the PATTERNSELEKTION menu
        // to list it before b.dat.
        first_ = AddTiles("a.dat");
        second_ = AddTiles("b.dat", 1);
        // Both pictures are 8 by 6, which lets PicturesReplaceEachOther expect the same free
        // memory after one has replaced the other.
        test::write_file("a.cel", test::image_file(8, 6, CelPixels(0)));
        test::write_file("b.cel", test::image_file(8, 6, CelPixels(100)));
    }

    // Neighbouring numbers differ so that a dialog showing or storing the wrong field is noticed.
    // Other tests build on these values, such as GranX 3 and GranY 4 surviving a refused entry, or
    // AnAus starting as false.
    void MakeRecords() {
        r_.S = NewRecord<TSign>();
        *r_.S = TSign{.pX = -12, .pY = 345, .Art = 3, .Flags = 4, .EditName = "schild.cel"};
        // Inserted after the assignment above, because assigning a whole record also overwrites
        // its Next link. The same order holds for the other two list records.
        Sign_List_Insert(r_.S);
        r_.W = NewRecord<TWesen>();
        *r_.W = TWesen{.Leben = 5, .pX = 40, .pY = -7, .Art = 2, .EditName = "hai.cel"};
        Wesen_List_Insert(r_.W);
        r_.P = NewRecord<TPlat>();
        *r_.P = TPlat{.SchalterX = 1,
                      .SchalterY = 2,
                      .maxX = 3,
                      .maxY = 4,
                      .minX = -5,
                      .minY = 6,
                      .pX = 7,
                      .pY = 8,
                      .Art = 5,
                      .Counter = 65535,
                      .SchalterName = "schalter.cel",
                      .EditName = "plat.cel"};
        Plat_List_Insert(r_.P);
        // Held is in no list. Change_Held makes a new record when this pointer is null, so it has
        // to be set before the dialog can show the values below.
        Held = NewRecord<THeld>();
        *Held = THeld{.Leben = 3, .Energie = 9, .pX = 100, .pY = 200, .EditName = "held.cel"};
        // CSolid and CSprites are what the Flags menu shows as "JA"; DRAW and BACKGROUND stay
        // "NEIN". The 3 and 4 become GranX and GranY.
        r_.E = AddLayer(CSolid | CSprites, 3, 4, "boden");
        r_.E->Prioritaet = 2;
    }

    // Needs MakeRecords first, as the pointers are used unchecked. Set_Ebenen_Flags returns the
    // new flags instead of writing them, so the layer keeps its old ones when the script ends
    // inside that menu.
    void Run(Dialog d) {
        switch (d) {
            case Dialog::Sign: Change_Sign(r_.S); break;
            case Dialog::Wesen: Change_Wesen(r_.W); break;
            case Dialog::Held: Change_Held(); break;
            case Dialog::Plat: Change_Plat(r_.P); break;
            case Dialog::Ebene: Change_Ebene(r_.E); break;
            case Dialog::Flags: r_.E->Flags = Set_Ebenen_Flags(r_.E->Flags); break;
        }
    }

    // The screen shows Text centred at Row in colour Color: drawing it again
    // changes nothing.
    static bool Shows(int Row, Byte Color, const std::string& Text) {
        // DrawString writes straight to the screen, so a copy is kept to compare with. The check
        // covers just the pixels the text writes: other things on the screen go unnoticed, and a
        // text that writes no pixel would pass anywhere.
        const std::vector<Byte> before(platform::screen(), platform::screen() + platform::kScreenBytes);
        DrawString(CXCenter, Integer(Row), Color, Text);
        const bool same = std::equal(before.begin(), before.end(), platform::screen());
        // Put back after a mismatch too, or the next check would find the text this one drew.
        std::copy(before.begin(), before.end(), platform::screen());
        return same;
    }

    static testing::AssertionResult ShowsMenu(const std::string& Titel, const std::vector<std::string>& Items,
                                              size_t Selected) {
        // The item count decides every row, so a menu with one item more or less fails already at
        // its title. Selected counts from 0 while ItemRow counts from 1; the colours show where
        // the selection stands as well as the texts.
        const int n = int(Items.size());
        if (!Shows(TitleRow(n), CGray, Titel)) return testing::AssertionFailure() << "title " << Titel;
        for (int k = 1; k <= n; ++k)
            if (!Shows(ItemRow(n, k), size_t(k - 1) == Selected ? CRed : CBlue, Items[size_t(k - 1)]))
                return testing::AssertionFailure() << "item " << k << " " << Items[size_t(k - 1)];
        return testing::AssertionSuccess();
    }

    // Counts the handles from 1 to MaxAnzahl that have a size. Tests compare two counts taken
    // before and after a step, so blocks already in use do not matter.
    static int UsedBlocks() {
        int n = 0;
        for (Word h = 1; h <= MaxAnzahl; ++h) n += VMM_Size(h) > 0;
        return n;
    }

    // Compares all PatternBytes with the formula for the seed that WriteTileFile was given, so a
    // partly replaced tile set fails.
    static bool HoldsTiles(const TPGrafik& P, Byte seed) {
        for (size_t i = 0; i < PatternBytes; ++i)
            if (P.Grafik[i] != TileByte(i, seed)) return false;
        return true;
    }

    // Kept to compare addresses: a layer must point at the tile set itself, not merely carry its
    // name.
    PPGrafik first_ = nullptr;
    PPGrafik second_ = nullptr;
    // Null until MakeRecords runs. Tests that need empty lists or no Held leave that call out.
    Records r_{};
};

// ---------------------------------------------------------------- what the dialogs show

struct MenuCase {
    Dialog dialog;
    std::string titel;
    std::vector<std::string> items;
};

// Each script chooses the finishing item at once, so no value changes and the last picture has
// that item selected; hence the index items.size() - 1. Sign and Plat share the title
// "SCHILDDATEN:", so their traces read alike.
TEST_F(EditorDialogs, MenusShowTheCurrentValues) {
    MakeRecords();
    const std::vector<MenuCase> cases = {
        {Dialog::Sign,
         "SCHILDDATEN:",
         {"pX: -12", "pY: 345", "Art: 3", "- FLAGS -", "EditName: schild.cel", "- FERTIG -"}},
        {Dialog::Wesen,
         "WESENDATEN:",
         {"pX: 40", "pY: -7", "Leben: 5", "Art: 2", "- FLAGS -", "EditName: hai.cel", "- FERTIG -"}},
        {Dialog::Held,
         "HeldDATEN:",
         {"pX: 100", "pY: 200", "Leben: 3", "Energie: 9", "- FLAGS -", "EditName: held.cel", "- FERTIG -"}},
        {Dialog::Plat,
         "SCHILDDATEN:",
         {"SchalterX: 1", "SchalterY: 2", "maxX: 3", "maxY: 4", "minX: -5", "minY: 6", "pX: 7", "pY: 8", "Art: 5",
          "- FLAGS -", "AnAus: false", "Counter: 65535", "EditName: plat.cel", "SchalterName: schalter.cel",
          "- FERTIG -"}},
        {Dialog::Ebene,
         "EBENENDATEN:",
         {"PatternName: a.dat", "EbenenName: boden", "-FLAGS-", "Prioritaet: 2", "GranX: 3", "GranY: 4", "-FERTIG-"}},
        {Dialog::Flags, "FTmp:", {"SOLID: JA", "DRAW : NEIN", "BACKGROUND: NEIN", "SPRITES: JA", "-FERTIG-"}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.titel);
        Script(Last(c.dialog));
        Run(c.dialog);
        EXPECT_TRUE(ShowsMenu(c.titel, c.items, c.items.size() - 1));
    }
    // The check tells texts apart.
    EXPECT_FALSE(Shows(ItemRow(5, 1), CBlue, "SOLID: NE"));
    // The Flags menu of the last case is still on the screen, with "SOLID: JA" in blue at row 84.
    // A text of equal length with one other letter must fail too.
    EXPECT_FALSE(Shows(ItemRow(5, 1), CBlue, "SOLID: JB"));
}

// ---------------------------------------------------------------- input items

struct InputCase {
    Dialog dialog;
    int position;  // in the menu, from 0
    const char* prompt;
    const char* typed;
    // The field read back as text, numbers in the form Num2Str gives them, so one comparison
    // serves names and numbers.
    const char* stored;
    std::string (*field)(const Records&);
};

// GoogleTest prints the parameter with this in its messages; without it a failing case would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const InputCase& c) { return os << c.prompt << " " << c.typed; }

class InputItems : public EditorDialogs, public testing::WithParamInterface<InputCase> {};

// The typed text is cut to the box's length and stripped of characters outside
// its set; numbers go through Str2Num.
TEST_P(InputItems, StoreWhatTheBoxAccepts) {
    // The first run opens the item, fills the box and leaves through the finishing item, so the
    // value is read after the dialog has returned normally.
    const InputCase& c = GetParam();
    MakeRecords();
    Script(Pick(c.position) + Type(c.typed) + Last(c.dialog));
    Run(c.dialog);
    EXPECT_EQ(c.field(r_), c.stored);

    // A second run is needed for the prompt, because the box is gone once the dialog returns. This
    // script stops with the box open.
    Script(Pick(c.position));
    EXPECT_THROW(Run(c.dialog), platform::QuitRequest);
    EXPECT_TRUE(Shows(BoxTitleRow, CGray, c.prompt));
}

// Plain functions of one signature, so that each fits InputCase::field. They follow the pointers
// unchecked and may be called only after MakeRecords.
std::string SignX(const Records& r) { return Num2Str(r.S->pX); }
std::string SignY(const Records& r) { return Num2Str(r.S->pY); }
std::string SignPic(const Records& r) { return r.S->EditName; }
std::string WesenX(const Records& r) { return Num2Str(r.W->pX); }
std::string WesenY(const Records& r) { return Num2Str(r.W->pY); }
std::string WesenLeben(const Records& r) { return Num2Str(r.W->Leben); }
std::string WesenPic(const Records& r) { return r.W->EditName; }
// The Held readers ignore their argument and read the global record, the one Change_Held works on.
std::string HeldX(const Records&) { return Num2Str(Held->pX); }
std::string HeldY(const Records&) { return Num2Str(Held->pY); }
std::string HeldLeben(const Records&) { return Num2Str(Held->Leben); }
std::string HeldEnergie(const Records&) { return Num2Str(Held->Energie); }
std::string HeldPic(const Records&) { return Held->EditName; }
std::string PlatSX(const Records& r) { return Num2Str(r.P->SchalterX); }
std::string PlatSY(const Records& r) { return Num2Str(r.P->SchalterY); }
std::string PlatMaxX(const Records& r) { return Num2Str(r.P->maxX); }
std::string PlatMaxY(const Records& r) { return Num2Str(r.P->maxY); }
std::string PlatMinX(const Records& r) { return Num2Str(r.P->minX); }
std::string PlatMinY(const Records& r) { return Num2Str(r.P->minY); }
std::string PlatX(const Records& r) { return Num2Str(r.P->pX); }
std::string PlatY(const Records& r) { return Num2Str(r.P->pY); }
std::string PlatCounter(const Records& r) { return Num2Str(r.P->Counter); }
std::string PlatPic(const Records& r) { return r.P->EditName; }
std::string PlatSchalterPic(const Records& r) { return r.P->SchalterName; }
std::string EbeneName(const Records& r) { return r.E->EbenenName; }
std::string EbenePrio(const Records& r) { return Num2Str(r.E->Prioritaet); }
std::string EbeneGranX(const Records& r) { return Num2Str(r.E->GranX); }
std::string EbeneGranY(const Records& r) { return Num2Str(r.E->GranY); }

// Positions follow the item order in MenusShowTheCurrentValues; Counter is the twelfth Plat item,
// hence 11. Rejected characters take up no room: in a box of four, "-9a876" loses its letter,
// becomes "-9876" and is cut to "-987". The dot in "-1.5" does get through, otherwise -15 would be
// stored, and Str2Num turns that text into 0, as it does a lone "-". The layer name is cut after
// 20 characters, spaces and "~" included.
INSTANTIATE_TEST_SUITE_P(Dialogs, InputItems,
                         testing::Values(InputCase{Dialog::Sign, 0, "pX?", "-9a876", "-987", SignX},
                                         InputCase{Dialog::Sign, 1, "pY?", "12345", "1234", SignY},
                                         InputCase{Dialog::Sign, 4, "EDIT-PIC NAME?", "a.cel", "a.cel", SignPic},
                                         InputCase{Dialog::Wesen, 0, "pX?", "9876x5", "9876", WesenX},
                                         InputCase{Dialog::Wesen, 1, "pY?", "-1.5", "0", WesenY},
                                         InputCase{Dialog::Wesen, 2, "Leben?", "123", "12", WesenLeben},
                                         InputCase{Dialog::Wesen, 5, "EDIT-PIC NAME?", "b.cel", "b.cel", WesenPic},
                                         InputCase{Dialog::Held, 0, "pX?", "4321", "4321", HeldX},
                                         InputCase{Dialog::Held, 1, "pY?", "+55", "55", HeldY},
                                         InputCase{Dialog::Held, 2, "Leben?", "-95", "-9", HeldLeben},
                                         InputCase{Dialog::Held, 3, "Energie?", "999", "99", HeldEnergie},
                                         InputCase{Dialog::Held, 5, "EDIT-PIC NAME?", "a.cel", "a.cel", HeldPic},
                                         InputCase{Dialog::Plat, 0, "SchalterX?", "1234", "123", PlatSX},
                                         InputCase{Dialog::Plat, 1, "SchalterY?", "-995", "-99", PlatSY},
                                         InputCase{Dialog::Plat, 2, "MaxX?", "999", "999", PlatMaxX},
                                         InputCase{Dialog::Plat, 3, "MaxY?", "12a3", "123", PlatMaxY},
                                         InputCase{Dialog::Plat, 4, "MinX?", "-5", "-5", PlatMinX},
                                         InputCase{Dialog::Plat, 5, "MinY?", "0", "0", PlatMinY},
                                         InputCase{Dialog::Plat, 6, "pX?", "7777", "777", PlatX},
                                         InputCase{Dialog::Plat, 7, "pY?", "88", "88", PlatY},
                                         InputCase{Dialog::Plat, 11, "Counter?", "-1", "65535", PlatCounter},
                                         InputCase{Dialog::Plat, 12, "EDIT-PIC NAME?", "a.cel", "a.cel", PlatPic},
                                         InputCase{Dialog::Plat, 13, "SCHALTER-PIC NAME?", "b.cel", "b.cel",
                                                   PlatSchalterPic},
                                         InputCase{Dialog::Ebene, 1, "EBENENNAME?", "Ab c~ 0123456789abcdefgh",
                                                   "Ab c~ 0123456789abcd", EbeneName},
                                         InputCase{Dialog::Ebene, 3, "PRIORITAET?", "57", "5", EbenePrio},
                                         InputCase{Dialog::Ebene, 3, "PRIORITAET?", "-", "0", EbenePrio},
                                         InputCase{Dialog::Ebene, 4, "GRANX?", "123", "12", EbeneGranX},
                                         InputCase{Dialog::Ebene, 5, "GRANY?", "99", "99", EbeneGranY}));

// ---------------------------------------------------------------- sub-menus

struct KindCase {
    Dialog dialog;
    int position;
    const char* titel;
    // In menu order: the index is the item picked, the number the id expected in the field. The
    // two can differ, as with "KREIS" in the Sign flags, which is at index 3 but stores 4.
    std::vector<std::pair<std::string, Word>> options;
    Word (*field)(const Records&);
};

// The position is printed because three of the menus have the title "ART:".
std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.titel << " at " << c.position; }

class KindMenus : public EditorDialogs, public testing::WithParamInterface<KindCase> {};

// Each option stores its id; the menu starts on its first item whatever the value.
TEST_P(KindMenus, StoreTheIdChosen) {
    const KindCase& c = GetParam();
    MakeRecords();
    std::vector<std::string> texts;
    for (size_t k = 0; k < c.options.size(); ++k) {
        SCOPED_TRACE(c.options[k].first);
        // The keys open the sub-menu, take option k and finish the outer dialog. From the second
        // round on the field holds the id stored before, yet Pick still counts from the first
        // item.
        Script(Pick(c.position) + Pick(int(k)) + Last(c.dialog));
        Run(c.dialog);
        EXPECT_EQ(c.field(r_), c.options[k].second);
        texts.push_back(c.options[k].first);
    }
    // The field now holds the id of the last option, so finding item 0 selected shows that the
    // start does not follow the value.
    Script(Pick(c.position));
    EXPECT_THROW(Run(c.dialog), platform::QuitRequest);
    EXPECT_TRUE(ShowsMenu(c.titel, texts, 0));
}

Word SignArt(const Records& r) { return r.S->Art; }
Word SignFlags(const Records& r) { return r.S->Flags; }
Word WesenArt_(const Records& r) { return r.W->Art; }
Word PlatArt(const Records& r) { return r.P->Art; }

// Ids are not positions: the first option stores 1 in the "ART:" menus of Sign and Plat but 0 in
// that of Wesen.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, KindMenus,
    testing::Values(KindCase{Dialog::Sign,
                             2,
                             "ART:",
                             {{"INFO-SCHILD", 1}, {"START-SCHILD", 2}, {"BONUS-SCHILD", 3}, {"KOMBI-SCHILD", 4}},
                             SignArt},
                    KindCase{Dialog::Sign,
                             3,
                             "FLAGS:",
                             {{"STILL", 0}, {"RECHTS-LINKS", 1}, {"HOCH-RUNTER", 2}, {"KREIS", 4}},
                             SignFlags},
                    KindCase{Dialog::Wesen,
                             3,
                             "ART:",
                             {{"---", 0}, {"NiveauGag", 1}, {"Hai", 2}, {"4711", 3}, {"Cash Succer", 4}},
                             WesenArt_},
                    KindCase{Dialog::Plat,
                             8,
                             "ART:",
                             {{"LINKS/RECHTS", 1},
                              {"HOCH/RUNTER", 2},
                              {"LINKS-OBEN/RECHTS-UNTEN", 3},
                              {"RECHTS-OBEN/LINKS-UNTEN", 4},
                              {"KREIS", 5}},
                             PlatArt}));

// ---------------------------------------------------------------- entity dialogs

TEST_F(EditorDialogs, NewEntitiesStartAtThePointerWithoutPicture) {
    // The pointer position from which the new records take their coordinates. MakeRecords is not
    // called, so the lists are empty and Held is null.
    MX = 200;
    MY = 100;
    Script(Last(Dialog::Sign));
    New_Sign();
    // The lists run from a fixed first to a fixed last element, with the records between them.
    // This assertion keeps the checks below from reading the end element as a record.
    ASSERT_NE(Sign_List_Anfang->Next, Sign_List_Ende);
    const TSign& s = *Sign_List_Anfang->Next;
    EXPECT_EQ(s.Next, Sign_List_Ende);
    EXPECT_EQ(std::tuple(s.pX, s.pY, s.Art, s.Flags), std::tuple(200, 100, 0, 0));
    EXPECT_EQ(s.EditPic, nullptr);
    EXPECT_EQ(s.EditName, "");

    Script(Last(Dialog::Wesen));
    New_Wesen();
    ASSERT_NE(Wesen_List_Anfang->Next, Wesen_List_Ende);
    const TWesen& w = *Wesen_List_Anfang->Next;
    EXPECT_EQ(std::tuple(w.pX, w.pY), std::tuple(200, 100));
    EXPECT_EQ(std::tuple(w.Leben, w.R, w.vX, w.vY, w.Art, w.Flags, w.Counter), std::tuple(0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(w.EditPic, nullptr);

    Script(Last(Dialog::Plat));
    New_Plat();
    ASSERT_NE(Plat_List_Anfang->Next, Plat_List_Ende);
    const TPlat& p = *Plat_List_Anfang->Next;
    EXPECT_EQ(std::tuple(p.SchalterX, p.SchalterY, p.pX, p.pY), std::tuple(200, 100, 200, 100));
    // The range reaches 10 to each side of the pointer: 200 gives 190 to 210, and 100 gives 90 to
    // 110.
    EXPECT_EQ(std::tuple(p.minX, p.maxX, p.minY, p.maxY), std::tuple(190, 210, 90, 110));
    EXPECT_EQ(std::tuple(p.Art, p.Flags, p.AnAus, p.Counter), std::tuple(0, 0, false, 0));
    EXPECT_EQ(p.EditPic, nullptr);
    EXPECT_EQ(p.SchalterPic, nullptr);

    // Checked first because there is no separate function for a new Held; Change_Held makes it
    // only when there is none.
    ASSERT_EQ(Held, nullptr);
    Script(Last(Dialog::Held));
    Change_Held();
    ASSERT_NE(Held, nullptr);
    EXPECT_EQ(std::tuple(Held->pX, Held->pY), std::tuple(200, 100));
    EXPECT_EQ(std::tuple(Held->Leben, Held->Energie, Held->Punkte1, Held->Punkte2, Held->Punkte3, Held->R),
              std::tuple(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(std::tuple(Held->vX, Held->vY, Held->Waffe, Held->Flags, Held->Counter), std::tuple(0, 0, 0, 0, 0));
    EXPECT_EQ(Held->EditPic, nullptr);
}

TEST_F(EditorDialogs, AnAusToggles) {
    MakeRecords();
    for (const bool on : {true, false}) {
        // AnAus is item 10 counted from 0, and so item 11 for ItemRow. It starts as false, and
        // each round turns it over once: first true, then false.
        Script(Pick(10) + Last(Dialog::Plat));
        Change_Plat(r_.P);
        EXPECT_EQ(r_.P->AnAus, on);
        EXPECT_TRUE(Shows(ItemRow(15, 11), CBlue, "AnAus: " + Bol2Str(on)));
    }
}

// A second picture releases the first one's pixels and reuses its header; a
// file that is no cel leaves no picture and nothing allocated.
TEST_F(EditorDialogs, PicturesReplaceEachOther) {
    MakeRecords();
    test::write_file("bad.cel", {1, 2, 3, 4, 5});
    PSign s = r_.S;
    // Taken after MakeRecords, so that the records' own memory is not counted as the picture's.
    const int32_t heap = platform::mem_avail();
    const int blocks = UsedBlocks();
    const auto choose = [&](const std::string& name) {
        Script(Pick(4) + Type(name) + Last(Dialog::Sign));
        Change_Sign(s);
    };

    choose("a.cel");
    ASSERT_NE(s->EditPic, nullptr);
    // The address is kept to show below that the second picture fills the same header.
    const TCel header = s->EditPic;
    const int32_t one_picture = platform::mem_avail();
    EXPECT_LT(one_picture, heap);
    EXPECT_EQ(UsedBlocks(), blocks + 1);

    choose("b.cel");
    ASSERT_EQ(s->EditPic, header);
    EXPECT_EQ(s->EditName, "b.cel");
    EXPECT_EQ(UsedBlocks(), blocks + 1);
    // Both pictures have the same size, so any difference here would mean that the old pixels were
    // kept or a second header was made.
    EXPECT_EQ(platform::mem_avail(), one_picture);
    const std::vector<Byte> b = CelPixels(100);
    EXPECT_EQ(std::tuple(header->dX, header->dY), std::tuple(8, 6));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), VMM_Pointer(header->Image)));

    // The file exists but is no picture. The name is stored all the same, while the picture goes
    // and both memory counts return to where they began. A missing file behaves differently, see
    // MissingPictureIsAskedForAgain.
    choose("bad.cel");
    EXPECT_EQ(s->EditPic, nullptr);
    EXPECT_EQ(s->EditName, "bad.cel");
    EXPECT_EQ(UsedBlocks(), blocks);
    EXPECT_EQ(platform::mem_avail(), heap);
}

TEST_F(EditorDialogs, MissingPictureIsAskedForAgain) {
    MakeRecords();
    PWesen w = r_.W;
    // The lone Return closes the note about the missing file. The box then asks again without
    // another pick from the menu, so the next name follows directly.
    Script(Pick(5) + Type("nope.cel") + "key Return\n" + Type("a.cel") + Last(Dialog::Wesen));
    Change_Wesen(w);
    EXPECT_EQ(w->EditName, "a.cel");
    ASSERT_NE(w->EditPic, nullptr);
    const TCel picture = w->EditPic;

    // A failed try keeps the name and picture.
    Script(Pick(5) + Type("nope.cel"));
    // The script stops with the note open, so the note can be read from the screen and the record
    // is seen as the failed try left it.
    EXPECT_THROW(Change_Wesen(w), platform::QuitRequest);
    EXPECT_TRUE(Shows(BoxTitleRow, CGray, "HINWEIS:"));
    EXPECT_TRUE(Shows(BoxLineRow, CBlue, "DATEI EXISTIERT NICHT!"));
    EXPECT_EQ(w->EditName, "a.cel");
    EXPECT_EQ(w->EditPic, picture);
}

// ---------------------------------------------------------------- layers

TEST_F(EditorDialogs, NewLayerOfADefaultLevel) {
    Script(Last(Dialog::Ebene));
    New_Ebene();
    ASSERT_NE(Ebenen_List_Anfang->Next, Ebenen_List_Ende);
    const TEbene& e = *Ebenen_List_Anfang->Next;
    EXPECT_EQ(e.Next, Ebenen_List_Ende);
    // The size of the cell map in a default level, and the number of bytes checked for zero below.
    EXPECT_EQ(CellMapBytes(), 4096);
    ASSERT_NE(e.Daten, nullptr);
    EXPECT_TRUE(std::all_of(e.Daten, e.Daten + 4096, [](Byte b) { return b == 0; }));
    EXPECT_EQ(e.EbenenName, "noname");
    EXPECT_EQ(std::tuple(e.Flags, e.Prioritaet, e.GranX, e.GranY), std::tuple(0, 1, 1, 1));
    EXPECT_EQ(e.Pattern, first_);
    EXPECT_EQ(e.PatternName, "a.dat");
}

TEST_F(EditorDialogs, FlagsToggleTheirBitAndPassTheOthers) {
    // Bits besides the four in the menu; the dialog must hand them back untouched.
    constexpr Word others = 0x8030;
    const Word bits[] = {CSolid, CDraw, CBack, CSprites};
    for (int k = 0; k < 4; ++k) {
        Script(Pick(k) + Last(Dialog::Flags));
        // The value goes in with CSolid set, so item 0 clears its bit and the three others set
        // theirs.
        EXPECT_EQ(Set_Ebenen_Flags(others | CSolid), (others | CSolid) ^ bits[k]) << k;
    }
    // The menu starts on its first item again after a choice, so both picks hit DRAW and the
    // second undoes the first.
    Script(Pick(1) + Pick(1) + Last(Dialog::Flags));
    EXPECT_EQ(Set_Ebenen_Flags(others), others);

    // From the layer dialog: DRAW turned on shows "JA" next time.
    MakeRecords();
    // Three menus deep in keys: item 2 of the layer dialog opens the flags, item 1 there turns
    // DRAW on, then each dialog is left through its own last item.
    Script(Pick(2) + Pick(1) + Last(Dialog::Flags) + Last(Dialog::Ebene));
    Change_Ebene(r_.E);
    EXPECT_EQ(r_.E->Flags, CSolid | CDraw | CSprites);
    Script(Last(Dialog::Flags));
    Run(Dialog::Flags);
    EXPECT_TRUE(Shows(ItemRow(5, 2), CBlue, "DRAW : JA"));
}

// Divisors below 1 are refused with a note; the old value stays.
TEST_F(EditorDialogs, DivisorsBelowOneAreRefused) {
    MakeRecords();
    for (const std::string typed : {"", "0", "-5", "+"}) {
        SCOPED_TRACE(typed);
        const std::string input = typed.empty() ? "key Return\n" : Type(typed);
        // The lone Return closes the note, after which the script goes on in the layer menu, not
        // in the box. Without a note it would choose the first menu item and the remaining keys
        // would go astray.
        Script(Pick(4) + input + "key Return\n" + Last(Dialog::Ebene));
        Change_Ebene(r_.E);
        EXPECT_EQ(r_.E->GranX, 3);
    }
    Script(Pick(5) + Type("0"));
    EXPECT_THROW(Change_Ebene(r_.E), platform::QuitRequest);
    EXPECT_TRUE(Shows(BoxLineRow, CBlue, "WERT MUSS MINDESTENS 1 SEIN."));
    EXPECT_EQ(r_.E->GranY, 4);
}

TEST_F(EditorDialogs, PatternSelectionChoosesAmongTheTileSets) {
    MakeRecords();
    // The first pick opens the list of tile sets, the second takes b.dat. Pointer and name have to
    // change together.
    Script(Pick(0) + Pick(1) + Last(Dialog::Ebene));
    Change_Ebene(r_.E);
    EXPECT_EQ(r_.E->Pattern, second_);
    EXPECT_EQ(r_.E->PatternName, "b.dat");

    Script(Pick(0));
    EXPECT_THROW(Change_Ebene(r_.E), platform::QuitRequest);
    // The layer uses b.dat by now, but the list still opens on its first entry.
    EXPECT_TRUE(ShowsMenu("PATTERNSELEKTION", {"a.dat", "b.dat"}, 0));
}

// ---------------------------------------------------------------- tile sets

TEST_F(EditorDialogs, TileFilesThatCannotBeReadAreRefused) {
    // One byte short and one byte too long mark the limit: the short file is refused, the long one
    // is accepted below with its surplus ignored.
    WriteTileFile("short.dat", 9, PatternBytes - 1);
    WriteTileFile("long.dat", 4, PatternBytes + 1);
    WriteTileFile("whole.dat", 5);
    std::filesystem::create_directory("dir.dat");
    WriteTileFile("locked.dat", 6);
    std::filesystem::permissions("locked.dat", std::filesystem::perms::none);
    // Root can open a file without any permissions, so the locked case is added only where opening
    // really fails.
    const bool locked = !std::ifstream("locked.dat").is_open();  // root reads it anyway

    struct Case {
        std::string name, why;
    };
    std::vector<Case> cases = {{"", "DATEI EXISTIERT NICHT!"},
                               {"nope.dat", "DATEI EXISTIERT NICHT!"},
                               {"short.dat", "DATEI ZU KURZ FUER 240 PATTERN."},
                               {"dir.dat", "DATEI EXISTIERT NICHT!"},
                               {"..", "DATEI EXISTIERT NICHT!"},
                               {"../whole.dat", "DATEI EXISTIERT NICHT!"}};
    if (locked) cases.push_back({"locked.dat", "DATEI NICHT LESBAR."});
    // A filling that shows any write: a refused file must leave the caller's buffer as it was,
    // even if part of it could be read.
    std::vector<Byte> tiles(PatternBytes, 0xAB);
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Read_Pattern_File(c.name, tiles.data(), why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), [](Byte b) { return b == 0xAB; })) << c.name;
    }
    // "LONG.DAT" was written as long.dat, so this also checks that the name is found in any case.
    for (const auto& [name, seed] : {std::pair{"whole.dat", Byte(5)}, std::pair{"LONG.DAT", Byte(4)}}) {
        std::string why;
        EXPECT_TRUE(Read_Pattern_File(name, tiles.data(), why)) << name;
        // An assertion that ends the test, so that a wrong file gives one message and not one for
        // every byte.
        for (size_t i = 0; i < PatternBytes; ++i) ASSERT_EQ(tiles[i], TileByte(i, seed)) << name << " " << i;
    }
}

// A refused file shows its reason and is asked for again; the tiles and name
// change only with a file that was read.
TEST_F(EditorDialogs, ChangePatternKeepsTheTilesUntilAFileIsRead) {
    WriteTileFile("short.dat", 9, PatternBytes - 1);
    WriteTileFile("good.dat", 7);
    // Each refused name needs one more Return to close its note before the box takes the next
    // name.
    Script(Type("short.dat") + "key Return\n" + Type("nope.dat") + "key Return\n" + Type("good.dat"));
    Change_Pattern(first_);
    EXPECT_EQ(first_->Name, "good.dat");
    EXPECT_TRUE(HoldsTiles(*first_, 7));

    // Stops at the note this time, with good.dat already loaded, to show that a later refusal
    // leaves that set alone.
    Script(Type("short.dat"));
    EXPECT_THROW(Change_Pattern(first_), platform::QuitRequest);
    EXPECT_TRUE(Shows(BoxTitleRow, CGray, "HINWEIS:"));
    EXPECT_TRUE(Shows(BoxLineRow, CBlue, "DATEI ZU KURZ FUER 240 PATTERN."));
    EXPECT_EQ(first_->Name, "good.dat");
    EXPECT_TRUE(HoldsTiles(*first_, 7));
}

// ---------------------------------------------------------------- missing files

enum class FileBox { LevelLaden, NeuePattern, EntityPicture };

// Lets the test output name the box instead of printing the enum's bytes.
std::ostream& operator<<(std::ostream& os, FileBox b) {
    return os << (b == FileBox::LevelLaden ? "LEVEL LADEN" : b == FileBox::NeuePattern ? "NEUE PATTERN" : "EditName");
}

class MissingFiles : public EditorDialogs, public testing::WithParamInterface<std::tuple<FileBox, std::string>> {};

// "LEVEL LADEN", "NEUE PATTERN" and an entity's picture say the same of a
// missing file, a directory and a name with "..", and name what was looked for.
TEST_P(MissingFiles, AreNotedAlike) {
    const auto& [box, name] = GetParam();
    // Gives the parameter "ordner.dat" a directory of that name to meet; "nope.dat" stays without
    // any entry.
    std::filesystem::create_directory("ordner.dat");
    MakeRecords();
    switch (box) {
        case FileBox::LevelLaden:
            Script(Type(name));
            EXPECT_THROW(Load_Level(), platform::QuitRequest);
            break;
        case FileBox::NeuePattern:
            Script(Type(name));
            EXPECT_THROW(New_Pattern(), platform::QuitRequest);
            break;
        case FileBox::EntityPicture:
            // The picture box is reached through item 4 of the Sign dialog, while the two
            // functions above open their box at once.
            Script(Pick(4) + Type(name));
            EXPECT_THROW(Change_Sign(r_.S), platform::QuitRequest);
            break;
    }
    EXPECT_TRUE(Shows(BoxLineRow, CBlue, "DATEI EXISTIERT NICHT!"));
    EXPECT_TRUE(Shows(BoxLineRow + CSmalldY, CBlue, "GESUCHT: \"" + name + "\""));
}

// Three boxes times three names make nine tests, so a box that words its note differently fails
// under its own name.
INSTANTIATE_TEST_SUITE_P(Boxes, MissingFiles,
                         testing::Combine(testing::Values(FileBox::LevelLaden, FileBox::NeuePattern,
                                                          FileBox::EntityPicture),
                                          testing::Values("nope.dat", "ordner.dat", "..")));

// "*" opens the file chooser; a pattern that matches nothing gives an empty
// name, refused as a missing file.
TEST_F(EditorDialogs, WildcardNameOpensTheFileChooser) {
    WriteTileFile("one.dat", 3);
    WriteTileFile("two.dat", 5);
    // The position is looked up in the listing, so the test does not depend on which other .dat
    // files the folder holds or how they are sorted.
    const std::vector<std::string> listed = platform::find_files(Assign("*.dat"));
    const auto two = std::find(listed.begin(), listed.end(), "two.dat");
    ASSERT_NE(two, listed.end());
    // After "*.xyz" one Return leaves the empty chooser and one closes the note; then the box asks
    // again and "*.dat" opens a chooser with entries to pick from.
    Script(Type("*.xyz") + "key Return\nkey Return\n" + Type("*.dat") + Pick(int(two - listed.begin())));
    New_Pattern();
    // The new set comes third, behind the two from SetUp. Checked before it is used, because the
    // list's end element would stand here if nothing had been added.
    ASSERT_NE(Pattern_List_Anfang->Next->Next->Next, Pattern_List_Ende);
    const TPGrafik& p = *Pattern_List_Anfang->Next->Next->Next;
    EXPECT_EQ(p.Next, Pattern_List_Ende);
    EXPECT_EQ(p.Name, "two.dat");
    EXPECT_TRUE(HoldsTiles(p, 5));
}

}  // namespace
