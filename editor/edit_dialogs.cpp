// The editor's dialogs: tile sets, layers and their flags, and the property
// dialogs of signs, creatures, the hero and platforms. Each dialog shows a menu
// built anew from the current values and carries out the choice, until its
// last item is chosen; every change goes into the record at once.
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "editor/tak_edit.h"
#include "gfx/afs.h"
#include "memory/vmm.h"
#include "platform/platform.h"
#include "ui/tak_menu.h"

namespace Tak_Edit {

namespace {

// A layer flag's state as shown: clear, set.
const std::array<std::string, 2> F = {"NEIN", "JA"};

// A missing file, a directory and a name that is not plain alike.
const std::string Missing = "DATEI EXISTIERT NICHT!";
const std::string Unreadable = "DATEI NICHT LESBAR.";
const std::string EditPrompt = "EDIT-PIC NAME?";
const std::string SchalterPrompt = "SCHALTER-PIC NAME?";

// In the fixed tables below Id is the value stored in the record; Select_Pattern and RunDialog use
// it only to find the chosen item again.
struct Entry {
    std::string Text;
    Word Id;
};

const std::vector<Entry> SignKinds = {{"INFO-SCHILD", C_Info_Sign},
                                      {"START-SCHILD", C_Start_Sign},
                                      {"BONUS-SCHILD", C_Bonus_Sign},
                                      {"KOMBI-SCHILD", C_Kombi_Sign}};
// The chosen id replaces the whole Flags field of a sign, so a sign has one motion at a time:
// KREIS chosen after RECHTS-LINKS leaves CKreis alone.
const std::vector<Entry> SignMotions = {
    {"STILL", 0}, {"RECHTS-LINKS", CReLi}, {"HOCH-RUNTER", CHoRu}, {"KREIS", CKreis}};
const std::vector<Entry> WesenKinds = {
    {"---", 0}, {"NiveauGag", G_NiveauGag}, {"Hai", G_Hai}, {"4711", G_4711}, {"Cash Succer", G_CashSuccer}};
const std::vector<Entry> PlatPaths = {{"LINKS/RECHTS", C_LR},
                                      {"HOCH/RUNTER", C_HR},
                                      {"LINKS-OBEN/RECHTS-UNTEN", C_LoRu},
                                      {"RECHTS-OBEN/LINKS-UNTEN", C_RoLu},
                                      {"KREIS", C_Kreis}};

// Shows a menu of these entries, starting on the first, and frees it; the id chosen.
Word Choose(const std::string& Titel, const std::vector<Entry>& Entries) {
    // NewMenuItem takes the item that follows, so the chain is built from the last entry to the
    // first, and the item made last heads the menu.
    PMenItem Items = nullptr;
    for (auto e = Entries.rbegin(); e != Entries.rend(); ++e) Items = NewMenuItem(e->Text, e->Id, Items);
    return MenuOnce(NewMenu(Titel, Items));
}

// An item of a property dialog: its text with the current value and what
// choosing it does. An item without an action leaves the dialog.
struct DialogItem {
    // Must differ from the other ids of the same dialog, because RunDialog runs the first item
    // that carries the chosen id. The order on screen comes from the item's place in the vector,
    // not from its id.
    Word Id;
    std::string Text;
    std::function<void()> Action;
};

// Build is called again on each pass, so the texts show what the previous action changed. Its
// items hold references into the record being edited, which therefore has to stay in place until
// the dialog is left.
void RunDialog(const std::string& Titel, const std::function<std::vector<DialogItem>()>& Build) {
    for (;;) {
        const std::vector<DialogItem> Items = Build();
        std::vector<Entry> Entries;
        for (const DialogItem& i : Items) Entries.push_back({i.Text, i.Id});
        const Word Id = Choose(Titel, Entries);
        const auto Chosen = std::find_if(Items.begin(), Items.end(), [Id](const DialogItem& i) { return i.Id == Id; });
        // An id that matches no item ends the dialog in the same way as an item with an empty
        // action.
        if (Chosen == Items.end() || !Chosen->Action) return;
        Chosen->Action();
        // Called after every action, including those that leave the values as they were, such as a
        // NothingItem or a refused divisor.
        Note_Change();
    }
}

Integer AskNumber(const std::string& Prompt, Byte Max) { return Str2Num(InBox(Prompt, CNumValidate, Max)); }

// Integer and Word fields; a Word shows as unsigned.
template <class N>
DialogItem NumberItem(Word Id, const std::string& Label, N& Field, const std::string& Prompt, Byte Max) {
    // Field is captured by reference so that the action writes into the record. Prompt is copied,
    // since the string passed in may be a temporary that is gone before the item is chosen.
    return {Id, Label + Num2Str(Field), [&Field, Prompt, Max] { Field = N(AskNumber(Prompt, Max)); }};
}

// A scroll divisor: values below 1 are refused and the old one stays.
DialogItem DivisorItem(Word Id, const std::string& Label, Integer& Field, const std::string& Prompt) {
    return {Id, Label + Num2Str(Field), [&Field, Prompt] {
                const Integer Value = AskNumber(Prompt, 2);
                // A divisor must not be 0, and negative values are turned away too. Entering 0
                // over an old value of 2 shows the message, and the rebuilt dialog shows 2 again.
                if (Value >= 1)
                    Field = Value;
                else
                    OutBoxKey("HINWEIS:", "WERT MUSS MINDESTENS 1 SEIN.");
            }};
}

// Stores the id chosen in the sub-menu Titel.
DialogItem KindItem(Word Id, const std::string& Text, Word& Field, const std::string& Titel,
                    const std::vector<Entry>& Kinds) {
    // Kinds is captured by reference, so pass only tables that outlive the dialog, as those at the
    // top of the namespace do. A local or temporary vector would dangle by the time the item is
    // chosen.
    return {Id, Text, [&Field, Titel, &Kinds] { Field = Choose(Titel, Kinds); }};
}

// The lambda does nothing but is still a callable action, so RunDialog shows the dialog again
// instead of leaving it.
DialogItem NothingItem(Word Id, const std::string& Text) {
    return {Id, Text, [] {}};
}

// The empty braces make a std::function without a target, which tests false; RunDialog takes that
// as the sign to return.
DialogItem DoneItem(Word Id, const std::string& Text) { return {Id, Text, {}}; }

// A name typed at Prompt; one with "*" is chosen among the matching files.
std::string AskFileName(const std::string& Prompt) {
    // Whether the file exists is not checked here: ChoosePicture and Change_Pattern do that and
    // ask again.
    const std::string Name = InBox(Prompt, CFileValidate, 12);
    return Name.find('*') == std::string::npos ? Name : FileBox(Name);
}

// Asks until an existing file is named, then loads it as the picture Cel: an
// old picture's pixels are released and its header reused. A file that is no
// valid cel leaves no picture.
void ChoosePicture(const std::string& Prompt, std::string& Name, TCel& Cel) {
    std::string Typed = AskFileName(Prompt);
    while (!FileExists(Typed)) {
        NoFileBox("HINWEIS:", Missing, Typed);
        Typed = AskFileName(Prompt);
    }
    // Up to here neither the name nor the old picture has been touched. From here on the old
    // picture is given up, even if the new file turns out not to be a cel.
    Name = Typed;
    if (Cel != nullptr) {
        // The pixels have to go before the header is reset, because the reset wipes the pointer to
        // them.
        VMM_FreeMem(Cel->Image);
        *Cel = PCel{};
    } else {
        Cel = NewCelHeader();
    }
    // Only the picture is dropped on failure; Name keeps the file name that was typed.
    if (!AFS_Load_Cel(Name, Cel)) FreeCel(Cel);
}

DialogItem PictureItem(Word Id, const std::string& Label, std::string& Name, TCel& Cel, const std::string& Prompt) {
    return {Id, Label + Name, [&Name, &Cel, Prompt] { ChoosePicture(Prompt, Name, Cel); }};
}

// Something (a file or not) is there, openable or not.
bool PathExists(const std::string& Path) {
    // With an error code the query does not throw; a failed query gives false, which
    // Read_Pattern_File then reports as Missing.
    std::error_code Ignored;
    return std::filesystem::exists(platform::read_path(Path), Ignored);
}

// Lets a check set its reason and fail in a single return statement.
bool Refuse(std::string& Why, const std::string& Reason) {
    Why = Reason;
    return false;
}

// "PATTERNSELEKTION": the tile set chosen becomes the layer's.
void Select_Pattern(TEbene& Ebene) {
    // Sets and Names grow together, and each id is the size of Sets after the push, so ids count
    // from 1: the third tile set gets id 3 and is found again as Sets[2].
    std::vector<PPGrafik> Sets;
    std::vector<Entry> Names;
    for (PPGrafik P = Pattern_List_Anfang->Next; P != Pattern_List_Ende; P = P->Next) {
        Sets.push_back(P);
        Names.push_back({P->Name, Word(Sets.size())});
    }
    // Without tile sets there is nothing to offer, and the layer keeps the set and name it has.
    if (Sets.empty()) return;
    const Word Nr = Choose("PATTERNSELEKTION", Names);
    Ebene.Pattern = Sets[Nr - 1];
    Ebene.PatternName = Ebene.Pattern->Name;
}

// The caller owns the block and stores it in a record. It is zeroed here so that nothing depends
// on what GetMem leaves in it.
Byte* NewZeroBlock(Word Size) {
    void* Block = nullptr;
    GetMem(Block, Size);
    std::fill_n(static_cast<Byte*>(Block), Size, Byte{0});
    return static_cast<Byte*>(Block);
}

}  // namespace

// ---------------------------------------------------------------- tile sets and layers

bool Read_Pattern_File(const std::string& Name, Byte* Grafik, std::string& Why) {
    // Grafik is written only after all checks and a complete read, so a failure leaves the old
    // tiles whole; Reload_Patterns relies on this. Each failure sets Why, while success leaves it
    // alone.
    if (!platform::is_plain_name(Name)) return Refuse(Why, Missing);
    const std::string Path = Assign(Name);
    // Tested before opening, because PathExists is also true for a directory and would have it
    // reported as unreadable rather than missing.
    if (platform::directory_exists(Path)) return Refuse(Why, Missing);
    platform::File File;
    if (!File.open_read(Path)) return Refuse(Why, PathExists(Path) ? Unreadable : Missing);
    // Only too short a file is refused; of a longer one the first PatternBytes are taken and the
    // rest is ignored.
    if (File.size() < PatternBytes) return Refuse(Why, "DATEI ZU KURZ FUER 240 PATTERN.");
    std::vector<Byte> Tiles(PatternBytes);
    if (File.read(Tiles.data(), Tiles.size()) != Tiles.size()) return Refuse(Why, Unreadable);
    std::copy(Tiles.begin(), Tiles.end(), Grafik);
    return true;
}

// Leaves only after a successful read. The name is stored after the tiles have arrived, so a
// failed attempt changes neither. Read_Pattern_File needs a buffer to copy into, hence the zeroed
// block for a set that has none yet.
void Change_Pattern(PPGrafik Was) {
    if (Was->Grafik == nullptr) Was->Grafik = NewZeroBlock(PatternBytes);
    for (;;) {
        const std::string Name = AskFileName("PATTERNDATEINAME?");
        std::string Why;
        if (Read_Pattern_File(Name, Was->Grafik, Why)) {
            Was->Name = Name;
            return;
        }
        // The reason is recognised by its text, so Read_Pattern_File has to hand back this same
        // constant for a missing file. That case has its own box, which is also given the name.
        if (Why == Missing)
            NoFileBox("HINWEIS:", Why, Name);
        else
            OutBoxKey("HINWEIS:", Why);
    }
}

// New records join their list before their dialog, so that a quit during the
// dialog leaves nothing unowned.
void New_Pattern() {
    PPGrafik P = NewRecord<TPGrafik>();
    // A provisional name: until Change_Pattern has read a file, the set carries it together with
    // zeroed tiles.
    P->Name = "test.dat";
    Pattern_List_Insert(P);
    Change_Pattern(P);
}

// Works on a copy, so unlike the other dialogs it does not touch the layer at each choice;
// Change_Ebene stores the result once this dialog is left. Bits outside the four listed pass
// through unchanged.
Word Set_Ebenen_Flags(Word Flags) {
    struct FlagItem {
        Word Id;
        const char* Label;
        Word Bit;
    };
    static constexpr FlagItem FlagItems[] = {
        {1, "SOLID: ", CSolid}, {2, "DRAW : ", CDraw}, {3, "BACKGROUND: ", CBack}, {4, "SPRITES: ", CSprites}};
    Word FTmp = Flags;
    RunDialog("FTmp:", [&FTmp] {
        std::vector<DialogItem> Items;
        // Comparing the masked bit with 0 gives 0 or 1, the index into F. With CSolid set the item
        // reads "SOLID: JA"; choosing it flips the bit by exclusive or, and the next pass shows
        // "SOLID: NEIN".
        for (const FlagItem& f : FlagItems)
            Items.push_back({f.Id, f.Label + F[(FTmp & f.Bit) != 0], [&FTmp, Bit = f.Bit] { FTmp ^= Bit; }});
        Items.push_back(DoneItem(8, "-FERTIG-"));
        return Items;
    });
    return FTmp;
}

void Change_Ebene(PEbene Was) {
    TEbene& E = *Was;
    RunDialog("EBENENDATEN:", [&E] {
        return std::vector<DialogItem>{
            {1, "PatternName: " + E.PatternName, [&E] { Select_Pattern(E); }},
            {2, "EbenenName: " + E.EbenenName, [&E] { E.EbenenName = InBox("EBENENNAME?", CValidate, 20); }},
            {3, "-FLAGS-", [&E] { E.Flags = Set_Ebenen_Flags(E.Flags); }},
            NumberItem(4, "Prioritaet: ", E.Prioritaet, "PRIORITAET?", 1),
            DivisorItem(5, "GranX: ", E.GranX, "GRANX?"),
            DivisorItem(6, "GranY: ", E.GranY, "GRANY?"),
            DoneItem(7, "-FERTIG-")};
    });
}

void New_Ebene() {
    PEbene E = NewRecord<TEbene>();
    const PPGrafik First = Pattern_List_Anfang->Next;
    // With no tile set in the list the layer gets neither set nor name. Enter_Loop therefore adds
    // a missing tile set before it adds a missing layer.
    if (First != Pattern_List_Ende) {
        E->Pattern = First;
        E->PatternName = First->Name;
    }
    E->EbenenName = "noname";
    E->Prioritaet = 1;
    // Both scroll divisors start at 1, the smallest value DivisorItem accepts.
    E->GranX = 1;
    E->GranY = 1;
    // Allocated before the insertion, so the layer does not stand in the list without its cell
    // map.
    E->Daten = NewZeroBlock(Word(CellMapBytes()));
    Ebenen_List_Insert(E);
    Change_Ebene(E);
}

// ---------------------------------------------------------------- entities

void Change_Sign(PSign Was) {
    TSign& S = *Was;
    RunDialog("SCHILDDATEN:", [&S] {
        return std::vector<DialogItem>{NumberItem(1, "pX: ", S.pX, "pX?", 4),
                                       NumberItem(2, "pY: ", S.pY, "pY?", 4),
                                       KindItem(3, "Art: " + Num2Str(S.Art), S.Art, "ART:", SignKinds),
                                       KindItem(4, "- FLAGS -", S.Flags, "FLAGS:", SignMotions),
                                       PictureItem(5, "EditName: ", S.EditName, S.EditPic, EditPrompt),
                                       DoneItem(6, "- FERTIG -")};
    });
}

void Change_Wesen(PWesen Was) {
    TWesen& W = *Was;
    RunDialog("WESENDATEN:", [&W] {
        return std::vector<DialogItem>{NumberItem(1, "pX: ", W.pX, "pX?", 4),
                                       NumberItem(2, "pY: ", W.pY, "pY?", 4),
                                       NumberItem(7, "Leben: ", W.Leben, "Leben?", 2),
                                       KindItem(3, "Art: " + Num2Str(W.Art), W.Art, "ART:", WesenKinds),
                                       NothingItem(4, "- FLAGS -"),
                                       PictureItem(5, "EditName: ", W.EditName, W.EditPic, EditPrompt),
                                       DoneItem(6, "- FERTIG -")};
    });
}

// Also creates the hero: if there is none, one is placed at the pointer and assigned to Held
// before the dialog opens. It stays even if the dialog is left at once.
void Change_Held() {
    if (Held == nullptr) {
        Held = NewRecord<THeld>();
        Held->pX = MX;
        Held->pY = MY;
    }
    THeld& H = *Held;
    RunDialog("HeldDATEN:", [&H] {
        return std::vector<DialogItem>{NumberItem(1, "pX: ", H.pX, "pX?", 4),
                                       NumberItem(2, "pY: ", H.pY, "pY?", 4),
                                       NumberItem(7, "Leben: ", H.Leben, "Leben?", 2),
                                       NumberItem(3, "Energie: ", H.Energie, "Energie?", 2),
                                       NothingItem(4, "- FLAGS -"),
                                       PictureItem(5, "EditName: ", H.EditName, H.EditPic, EditPrompt),
                                       DoneItem(6, "- FERTIG -")};
    });
}

// A platform has two positions and two pictures, its own and those of its switch, beside the
// corners of its range. AnAus is toggled directly, without a prompt.
void Change_Plat(PPlat Was) {
    TPlat& P = *Was;
    RunDialog("SCHILDDATEN:", [&P] {
        return std::vector<DialogItem>{NumberItem(1, "SchalterX: ", P.SchalterX, "SchalterX?", 3),
                                       NumberItem(2, "SchalterY: ", P.SchalterY, "SchalterY?", 3),
                                       NumberItem(3, "maxX: ", P.maxX, "MaxX?", 3),
                                       NumberItem(4, "maxY: ", P.maxY, "MaxY?", 3),
                                       NumberItem(5, "minX: ", P.minX, "MinX?", 3),
                                       NumberItem(6, "minY: ", P.minY, "MinY?", 3),
                                       NumberItem(7, "pX: ", P.pX, "pX?", 3),
                                       NumberItem(8, "pY: ", P.pY, "pY?", 3),
                                       KindItem(9, "Art: " + Num2Str(P.Art), P.Art, "ART:", PlatPaths),
                                       NothingItem(10, "- FLAGS -"),
                                       {11, "AnAus: " + Bol2Str(P.AnAus), [&P] { P.AnAus = !P.AnAus; }},
                                       NumberItem(12, "Counter: ", P.Counter, "Counter?", 3),
                                       PictureItem(13, "EditName: ", P.EditName, P.EditPic, EditPrompt),
                                       PictureItem(14, "SchalterName: ", P.SchalterName, P.SchalterPic, SchalterPrompt),
                                       DoneItem(15, "- FERTIG -")};
    });
}

// Returns only when the dialog is left, so Add_Entity calls Record_Appended after the values typed
// there are already in the record.
void New_Sign() {
    PSign S = NewRecord<TSign>();
    S->pX = MX;
    S->pY = MY;
    Sign_List_Insert(S);
    Change_Sign(S);
}

void New_Wesen() {
    PWesen W = NewRecord<TWesen>();
    W->pX = MX;
    W->pY = MY;
    Wesen_List_Insert(W);
    Change_Wesen(W);
}

void New_Plat() {
    PPlat P = NewRecord<TPlat>();
    // Platform and switch both start at the pointer, and the range reaches 10 to each side of it:
    // with MX at 160, minX is 150 and maxX 170. Nothing is clamped to the level, so MX at 5 gives
    // a minX of -5.
    P->SchalterX = P->pX = MX;
    P->SchalterY = P->pY = MY;
    P->maxX = Integer(MX + 10);
    P->maxY = Integer(MY + 10);
    P->minX = Integer(MX - 10);
    P->minY = Integer(MY - 10);
    Plat_List_Insert(P);
    Change_Plat(P);
}

}  // namespace Tak_Edit
