// The editing loop: the pattern mode worked with the keyboard, the creature
// mode with the mouse and a few keys, and the two block operations.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/edit_undo.h"
#include "editor/tak_edit.h"
#include "gfx/ags.h"
#include "input/kbd.h"
#include "input/maus.h"
#include "platform/platform.h"
#include "ui/tak_menu.h"
#include "view/edit_pictures.h"

namespace Tak_Edit {
namespace {

// Characters of the run time's keyboard input beside platform::kChar*.
constexpr Byte KeyRedo = 25;  // Ctrl+Y
constexpr Byte KeyUndo = 26;  // Ctrl+Z
constexpr Byte KeySpace = 32;

constexpr Integer CellSize = 16;
constexpr Integer MouseHomeX = 160, MouseHomeY = 100;
constexpr Integer CreaturePassMs = 14;  // at most about 70 passes a second
constexpr Integer LeftButton = 1, RightButton = 2;

// "PATTERN EDITIEREN"
constexpr Word IdModusWesen = 1, IdEnde = 2, IdEbenendaten = 3, IdPatternauswahl = 4, IdNeueEbene = 5,
               IdNeuePattern = 6, IdEbeneSelektieren = 7, IdBereichMarkieren = 8, IdBereichEinfuegen = 9,
               IdPatternEinfuegen = 10, IdPatternOverload = 11;
// "WESEN EDITIEREN" (ENDE is 2 as above)
constexpr Word IdModusPattern = 1, IdHinzufuegen = 3, IdAendern = 4, IdLoeschen = 5, IdSelect = 6;
// "WELCHES?"
constexpr Word IdNeuHeld = 1, IdNeuSchild = 2, IdNeuPlattform = 3, IdNeuGegner = 4;

// The step of a cursor key's code; none for other codes.
struct Step {
    Integer dX = 0, dY = 0;
};

Step Direction(Byte Code) {
    switch (Code) {
        case platform::kCharRight: return {1, 0};
        case platform::kCharDown: return {0, 1};
        case platform::kCharLeft: return {-1, 0};
        case platform::kCharUp: return {0, -1};
        default: return {};
    }
}

Integer Saturated(Longint Value) { return Integer(std::clamp<Longint>(Value, INT16_MIN, INT16_MAX)); }

void Step_History(Byte Taste);

// Change of the Nr-th record of kind Art, from its start to its end one step.
template <class F> void One_Step(Byte Art, Integer Nr, F Change) {
    Change_Begin(Art, Nr);
    Change();
    Change_End();
}

void Clear_Screen() { std::fill_n(PSchirm, platform::kScreenBytes, Byte{0}); }

void Switch_Mode(Byte Neu) {
    Modus = Neu;
    Clear_Screen();
    if (Neu == CWesen) platform::timer_set(CreaturePassMs);
}

void Add_Pattern() {
    New_Pattern();
    Record_Appended(CGrafik);
}

void Add_Ebene() {
    New_Ebene();
    Record_Appended(CEbene);
}

void Enter_Loop() {
    PBer = LBer = TBereich{};
    AGS_Read_Dac(Dac);
    HeFa = Brightest(Dac, HeFa);
    Level_Geaendert = true;
    Note_Change();
    Modus = CPattern;
    Select = 1;
    XGlobal = XLokal = YGlobal = YLokal = 0;
    Patter = 0;
    ScreenMX = ScreenMY = MX = MY = 0;
    MausInit();
    SetzMaus(MouseHomeX, MouseHomeY);
    MX = MouseHomeX;
    MY = MouseHomeY;
    WesenNr = 0;
    WesenArt = 0;
    if (Pattern_List_Anfang->Next == Pattern_List_Ende) Add_Pattern();
    if (Ebenen_List_Anfang->Next == Ebenen_List_Ende) Add_Ebene();
}

// ---------------------------------------------------------------- pattern mode

// One axis of the cursor: it moves inside the view, and pushing against an
// edge scrolls one cell, not past the level's last cell.
void Move_Axis(Integer& Lokal, Integer& Global, Integer Delta, Integer ViewCells, Longint LevelCells) {
    if (Delta == 0) return;
    Lokal = Integer(Lokal + Delta);
    if (Lokal == ViewCells) {
        Lokal = Integer(ViewCells - 1);
        if (Longint(Global) + Lokal < LevelCells - 1) ++Global;
    } else if (Lokal == -1) {
        Lokal = 0;
        if (Global > 0) --Global;
    }
}

void Move_Cursor(Step S) {
    Move_Axis(XLokal, XGlobal, S.dX, ViewCellsX, Level->dX);
    Move_Axis(YLokal, YGlobal, S.dY, ViewCellsY, Level->dY);
}

// Change writes into the selected layer at most a block of Block's size with
// its corner at the cursor cell; the cells it changed are one step.
void Change_Cells(const TBereich& Block, void (*Change)(TEbene& E, Longint c, Longint r)) {
    const PEbene E = Nth_Ebene(Select);
    if (E == nullptr) return;
    const Longint c = Cursor_Column(*E), r = Cursor_Row(*E);
    Record_Cells(c, r, c + Block.XE - Block.XS, r + Block.YE - Block.YS, [&] { Change(*E, c, r); });
}

void Paint_Cell(TEbene& E, Longint c, Longint r) { SetCellTile(E, c, r, Patter); }

// Screen pixel of a cell column or row of the view whose first cell is First.
Integer Cell_Pixel(Longint Cell, Longint First) { return Saturated((Cell - First) * CellSize); }

// "BEREICH MARKIEREN": the block starts at the cursor cell; the arrow keys
// move its second corner until Enter. The view does not scroll meanwhile.
void Mark_Block(const TEbene& E) {
    const Longint c = Cursor_Column(E), r = Cursor_Row(E);
    LBer = {Saturated(c), Saturated(r), Saturated(c), Saturated(r)};
    const Longint a = c - XLokal, b = r - YLokal;
    for (;;) {
        ReDraw();
        DrawFrame(Cell_Pixel(LBer.XS, a), Cell_Pixel(LBer.YS, b), Integer(Cell_Pixel(LBer.XE, a) + CellSize - 1),
                  Integer(Cell_Pixel(LBer.YE, b) + CellSize - 1));
        const Byte Taste = platform::read_key();
        if (Taste == platform::kCharEnter) return;
        if (Taste != platform::kCharExtended) continue;
        const Step S = Direction(platform::read_key());
        LBer.XE = Integer(LBer.XE + S.dX);
        LBer.YE = Integer(LBer.YE + S.dY);
    }
}

// "EBENE SELEKTIEREN:": the layers by name, ids 1, 2, ... in list order.
Word Choose_Layer() {
    std::vector<std::string> Names;
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) Names.push_back(E->EbenenName);
    PMenItem Items = nullptr;
    for (size_t i = Names.size(); i-- > 0;) Items = NewMenuItem(Names[i], Word(i + 1), Items);
    return MenuOnce(NewMenu("EBENE SELEKTIEREN:", Items));
}

// "PATTERN OVERLOAD": every tile set again from its file. A set whose file
// cannot be read keeps its tiles, and the message box says why.
void Reload_Patterns() {
    for (PPGrafik P = Pattern_List_Anfang->Next; P != Pattern_List_Ende; P = P->Next) {
        std::string Why;
        if (!Read_Pattern_File(P->Name, P->Grafik, Why)) OutBoxKey("HINWEIS:", Why);
    }
    Note_Change();
}

PMenu Pattern_Menu() {
    return NewMenu(
        "PATTERN EDITIEREN",
        NewMenuItem(
            "PATTERNAUSWAHL", IdPatternauswahl,
            NewMenuItem(
                "BEREICH MARKIEREN", IdBereichMarkieren,
                NewMenuItem(
                    "BEREICH EINFUEGEN", IdBereichEinfuegen,
                    NewMenuItem(
                        "PATTERN EINFUEGEN", IdPatternEinfuegen,
                        NewMenuItem(
                            "EBENENDATEN", IdEbenendaten,
                            NewMenuItem("EBENE SELEKTIEREN", IdEbeneSelektieren,
                                        NewMenuItem("NEUE EBENE", IdNeueEbene,
                                                    NewMenuItem("NEUE PATTERN", IdNeuePattern,
                                                                NewMenuItem("PATTERN OVERLOAD", IdPatternOverload,
                                                                            NewMenuItem("MODUS -> WESEN", IdModusWesen,
                                                                                        NewMenuItem("ENDE", IdEnde,
                                                                                                    nullptr))))))))))));
}

// The choice of "PATTERN EDITIEREN"; true for "ENDE".
bool Pattern_Action(Word Id) {
    const PEbene E = Nth_Ebene(Select);
    switch (Id) {
        case IdPatternauswahl: ChoosePatt(); break;
        case IdBereichMarkieren:
            if (E) Mark_Block(*E);
            break;
        case IdBereichEinfuegen: Change_Cells(LBer, Copy_Block); break;
        case IdPatternEinfuegen: Change_Cells(PBer, Paste_Pattern); break;
        case IdEbenendaten:
            if (E) One_Step(CEbene, Select, [E] { Change_Ebene(E); });
            break;
        case IdEbeneSelektieren: Select = Integer(Choose_Layer()); break;
        case IdNeueEbene: Add_Ebene(); break;
        case IdNeuePattern: Add_Pattern(); break;
        case IdPatternOverload: Reload_Patterns(); break;
        case IdModusWesen: Switch_Mode(CWesen); break;
        case IdEnde: return true;
        default: break;
    }
    return false;
}

// One pass of the pattern mode: the view with the cursor, then one key. True for "ENDE".
bool Pattern_Pass() {
    ReDraw();
    DrawFrame(Integer(XLokal * CellSize), Integer(YLokal * CellSize), Integer(XLokal * CellSize + CellSize - 1),
              Integer(YLokal * CellSize + CellSize - 1));
    switch (const Byte Taste = platform::read_key()) {
        case platform::kCharEnter: Change_Cells(TBereich{}, Paint_Cell); break;
        case platform::kCharExtended: Move_Cursor(Direction(platform::read_key())); break;
        case KeySpace: return Pattern_Action(MenuOnce(Pattern_Menu()));
        case KeyUndo:
        case KeyRedo: Step_History(Taste); break;
        default: break;
    }
    return false;
}

// ---------------------------------------------------------------- creature mode

// Calls Do with the selected sign, platform or creature, if the selection names one.
template <class F> void With_Selected(F Do) {
    switch (WesenArt) {
        case CSign:
            if (const PSign S = Nth(Sign_List_Anfang, Sign_List_Ende, WesenNr)) Do(*S);
            break;
        case CPlat:
            if (const PPlat P = Nth(Plat_List_Anfang, Plat_List_Ende, WesenNr)) Do(*P);
            break;
        case CFeind:
            if (const PWesen W = Nth(Wesen_List_Anfang, Wesen_List_Ende, WesenNr)) Do(*W);
            break;
        default: break;
    }
}

PPlat Selected_Plat() { return WesenArt == CPlat ? Nth(Plat_List_Anfang, Plat_List_Ende, WesenNr) : nullptr; }

void Change_Entity(TSign& S) { Change_Sign(&S); }
void Change_Entity(TPlat& P) { Change_Plat(&P); }
void Change_Entity(TWesen& W) { Change_Wesen(&W); }

// View position on one axis: not left of the level, and not right of it
// where the level is at least as wide as the view.
Integer Bounded_View(Integer Screen, Longint LevelPixels, Integer View) {
    Longint S = std::max<Longint>(Screen, 0);
    if (LevelPixels - View >= 0) S = std::min(S, LevelPixels - View);
    return Integer(S);
}

Integer Bounded_Pointer(Integer Pointer, Longint LevelPixels) {
    return Integer(std::max<Longint>(std::min<Longint>(Pointer, LevelPixels - 1), 0));
}

Longint Level_Width() { return Longint(Level->dX) * CellSize; }
Longint Level_Height() { return Longint(Level->dY) * CellSize; }

void Bound_View() {
    ScreenMX = Bounded_View(ScreenMX, Level_Width(), ViewWidth);
    ScreenMY = Bounded_View(ScreenMY, Level_Height(), ViewHeight);
}

// The pointer on the screen, where the previous pass left it.
void Draw_Pointer() {
    const Longint x = Longint(MX) - ScreenMX, y = Longint(MY) - ScreenMY;
    if (x >= 0 && x < platform::kScreenWidth && y >= 0 && y < platform::kScreenHeight)
        PSchirm[y * platform::kScreenWidth + x] = HeFa;
    platform::pointer_drawn(int(x), int(y));
}

// The mouse gives motion only: it is taken from the home position and put back there.
void Follow_Mouse() {
    MX = Saturated(Longint(MX) + MausX() - MouseHomeX);
    MY = Saturated(Longint(MY) + MausY() - MouseHomeY);
    SetzMaus(MouseHomeX, MouseHomeY);
}

// The left button alone drags the selection to the pointer, the right button
// alone a selected platform's switch; from the button's press to its release
// one step.
void Apply_Buttons() {
    const Integer Buttons = MausKey();
    if (Buttons == LeftButton || Buttons == RightButton) {
        Change_Begin(WesenArt, WesenNr);
        Note_Change();
    } else {
        Change_End();
    }
    if (Buttons == LeftButton) {
        if (WesenArt == CHeld && Held != nullptr) {
            Held->pX = MX;
            Held->pY = MY;
        }
        With_Selected([](auto& E) {
            E.pX = MX;
            E.pY = MY;
        });
    } else if (Buttons == RightButton) {
        if (const PPlat P = Selected_Plat()) {
            P->SchalterX = MX;
            P->SchalterY = MY;
        }
    }
}

// The view follows the pointer, stays in the level, and the pointer too.
void Keep_Pointer_In_View() {
    if (MX - ScreenMX > ViewWidth - 1) ScreenMX = Integer(MX - (ViewWidth - 1));
    if (MX < ScreenMX) ScreenMX = MX;
    if (MY - ScreenMY > ViewHeight - 1) ScreenMY = Integer(MY - (ViewHeight - 1));
    if (MY < ScreenMY) ScreenMY = MY;
    Bound_View();
    MX = Bounded_Pointer(MX, Level_Width());
    MY = Bounded_Pointer(MY, Level_Height());
}

void Centre_On(Integer pX, Integer pY) {
    MX = pX;
    MY = pY;
    ScreenMX = Integer(MX - ViewWidth / 2);
    ScreenMY = Integer(MY - ViewHeight / 2);
    Bound_View();
}

// The entity after the selected one, the first after the last; none in an empty list.
template <class T> void Step_Through(T* Anfang, T* Ende) {
    Integer Nr = Integer(WesenNr + 1);
    T* E = Nth(Anfang, Ende, Nr);
    if (E == nullptr) E = Nth(Anfang, Ende, Nr = 1);
    if (E == nullptr) {
        WesenNr = 0;
        return;
    }
    WesenNr = Nr;
    Centre_On(E->pX, E->pY);
}

// Tab: the next entity of the selected kind, with the view centred on it.
void Step_Selection() {
    switch (WesenArt) {
        case CHeld:
            if (Held != nullptr) Centre_On(Held->pX, Held->pY);
            break;
        case CPlat: Step_Through(Plat_List_Anfang, Plat_List_Ende); break;
        case CSign: Step_Through(Sign_List_Anfang, Sign_List_Ende); break;
        case CFeind: Step_Through(Wesen_List_Anfang, Wesen_List_Ende); break;
        default: break;
    }
}

// Arrow keys move the platform's range: its max corner with the left Shift
// key held, else its min corner.
void Change_Range(TPlat& P, Step S) {
    if (KBD_Scan[KBD_SHL]) {
        P.maxX = Integer(P.maxX + S.dX);
        P.maxY = Integer(P.maxY + S.dY);
    } else {
        P.minX = Integer(P.minX + S.dX);
        P.minY = Integer(P.minY + S.dY);
    }
}

// "WELCHES?": a new entity at the pointer, or the hero's dialog.
void Add_Entity() {
    const Word Id = MenuOnce(
        NewMenu("WELCHES?", NewMenuItem("HELD", IdNeuHeld,
                                        NewMenuItem("SCHILD", IdNeuSchild,
                                                    NewMenuItem("PLATTFORM", IdNeuPlattform,
                                                                NewMenuItem("GEGNER", IdNeuGegner, nullptr))))));
    switch (Id) {
        case IdNeuHeld: One_Step(CHeld, 0, Change_Held); break;
        case IdNeuSchild:
            New_Sign();
            Record_Appended(CSign);
            break;
        case IdNeuPlattform:
            New_Plat();
            Record_Appended(CPlat);
            break;
        case IdNeuGegner:
            New_Wesen();
            Record_Appended(CFeind);
            break;
        default: break;
    }
}

// "WESEN SELECT:": the ids are the kinds.
Byte Choose_Kind() {
    return Byte(MenuOnce(NewMenu(
        "WESEN SELECT:",
        NewMenuItem(
            "HELD", CHeld,
            NewMenuItem("PLATTFORM", CPlat, NewMenuItem("SCHILD", CSign, NewMenuItem("GEGNER", CFeind, nullptr)))))));
}

PMenu Creature_Menu() {
    return NewMenu(
        "WESEN EDITIEREN",
        NewMenuItem("WESEN HINZUFUEGEN", IdHinzufuegen,
                    NewMenuItem("WESEN AENDERN", IdAendern,
                                NewMenuItem("WESEN LOESCHEN", IdLoeschen,
                                            NewMenuItem("WESEN SELECT", IdSelect,
                                                        NewMenuItem("MODUS -> PATTERN", IdModusPattern,
                                                                    NewMenuItem("ENDE", IdEnde, nullptr)))))));
}

// The choice of "WESEN EDITIEREN"; true for "ENDE". Deleting keeps WesenNr,
// which then names the entity that followed.
bool Creature_Action(Word Id) {
    switch (Id) {
        case IdHinzufuegen: Add_Entity(); break;
        case IdAendern:
            One_Step(WesenArt, WesenNr, [] {
                if (WesenArt == CHeld) Change_Held();
                With_Selected([](auto& E) { Change_Entity(E); });
            });
            break;
        case IdLoeschen: Delete_Entity(WesenArt, WesenNr); break;
        case IdSelect:
            WesenArt = Choose_Kind();
            WesenNr = 0;
            break;
        case IdModusPattern: Switch_Mode(CPattern); break;
        case IdEnde: return true;
        default: break;
    }
    return false;
}

// A waiting character of the creature mode; true for "ENDE". A 0 that is not
// a selected platform's arrow key leaves its code waiting for the next pass.
// A key ends a drag's step; a drag still held goes on as the next one.
bool Creature_Key() {
    Change_End();
    switch (const Byte Taste = platform::read_key()) {
        case platform::kCharTab: Step_Selection(); break;
        case KeySpace: return Creature_Action(MenuOnce(Creature_Menu()));
        case platform::kCharExtended:
            if (const PPlat P = Selected_Plat())
                One_Step(CPlat, WesenNr, [P, S = Direction(platform::read_key())] { Change_Range(*P, S); });
            break;
        case KeyUndo:
        case KeyRedo: Step_History(Taste); break;
        default: break;
    }
    return false;
}

// One axis of the pattern view aimed at a cell: the cell near the view's
// middle, the view inside the level.
void Aim_Axis(Integer& Lokal, Integer& Global, Longint Cell, Integer ViewCells, Longint LevelCells) {
    const Longint G = std::clamp<Longint>(Cell - ViewCells / 2, 0, std::max<Longint>(LevelCells - ViewCells, 0));
    Global = Integer(G);
    Lokal = Integer(std::clamp<Longint>(Cell - G, 0, ViewCells - 1));
}

// After an undo or redo, the cursor and the selection where the step
// happened: an entity, or the cells, layer or tile set at the pattern cursor
// of then. Both views are moved there.
void Go_To(const TStelle& Wo) {
    if (Wo.Art >= CHeld && Wo.Art <= CFeind) {
        WesenArt = Wo.Art;
        WesenNr = Wo.Nr;
        Aim_Axis(XLokal, XGlobal, Wo.pX / CellSize, ViewCellsX, Level->dX);
        Aim_Axis(YLokal, YGlobal, Wo.pY / CellSize, ViewCellsY, Level->dY);
    } else {
        Select = Wo.Select;
        XGlobal = Wo.XGlobal;
        YGlobal = Wo.YGlobal;
        XLokal = Wo.XLokal;
        YLokal = Wo.YLokal;
    }
    Centre_On(Wo.pX, Wo.pY);
}

// Ctrl+Z undoes the last step, Ctrl+Y redoes the last one undone; when there
// is none, a click.
void Step_History(Byte Taste) {
    TStelle Wo;
    if (Taste == KeyUndo ? Undo(Wo) : Redo(Wo))
        Go_To(Wo);
    else
        Plik();
}

// One pass of the creature mode, paced by the timer; true for "ENDE".
bool Creature_Pass() {
    platform::timer_reset();
    ReDrawMaus();
    Draw_Pointer();
    Follow_Mouse();
    Apply_Buttons();
    Keep_Pointer_In_View();
    const bool Ende = platform::key_pressed() && Creature_Key();
    platform::timer_done();
    return Ende;
}

}  // namespace

void Edit_Level() {
    Enter_Loop();
    bool Ende = false;
    while (!Ende) Ende = Modus == CWesen ? Creature_Pass() : Pattern_Pass();
}

void Copy_Block(TEbene& E, Longint c, Longint r) {
    for (Longint I = LBer.XS; I <= LBer.XE; ++I)
        for (Longint J = LBer.YS; J <= LBer.YE; ++J)
            if (InsideMap(I, J)) SetCellTile(E, c + I - LBer.XS, r + J - LBer.YS, CellTile(E, I, J));
}

void Paste_Pattern(TEbene& E, Longint c, Longint r) {
    for (Longint I = std::max<Longint>(PBer.XS, 0); I <= std::min<Longint>(PBer.XE, PickerColumns - 1); ++I)
        for (Longint J = std::max<Longint>(PBer.YS, 0); J <= std::min<Longint>(PBer.YE, PickerRows - 1); ++J)
            SetCellTile(E, c + I - PBer.XS, r + J - PBer.YS, Byte(J * PickerColumns + I));
}

}  // namespace Tak_Edit
