// Undo and redo in the editing loop: every kind of step done, undone and
// redone; a long mixed sequence back to the level as loaded; redo dropped by a
// new step; where the cursor and the selection go; the memory bound; the
// history of a new or loaded level; Level_Geaendert after saving.
#include <filesystem>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "tests/editor_support.h"

namespace {

using namespace Tak_Edit;
using namespace test::editor_keys;

// Ctrl+Z and Ctrl+Y pressed on the keyboard.
const std::string CtrlZ = "press Left Ctrl\nkey Z\nrelease Left Ctrl\n";
const std::string CtrlY = "press Left Ctrl\nkey Y\nrelease Left Ctrl\n";

using Bytes = std::vector<Byte>;

// Steps are driven through the real editing loop by scripted keys, and whole levels are compared
// as the bytes of their files. State that tells of a step but may lie outside those bytes, such as
// pointers, cursor and selection, is checked field by field in the tests.
class EditUndo : public test::Editor {
protected:
    // A level of 64 x 32 cells: a tile set, a layer of differing cells, two
    // signs, two creatures and a platform that stays where it is; no hero.
    static void Build() {
        MakeLevel(64, 32);
        AddTiles();
        // Nothing done in here may enter the history: the tests count steps from the level as
        // built, and one extra would make their final Back() succeed.
        const PEbene E = AddLayer();
        for (Longint r = 0; r < 32; ++r)
            for (Longint c = 0; c < 64; ++c) SetCellTile(*E, c, r, Before(c, r));
        Add(Sign_List_Insert, 100, 50);
        Add(Sign_List_Insert, 500, 300);
        Add(Wesen_List_Insert, 300, 70);
        // The second creature's point is expected again as MX and MY once its deletion is undone.
        Add(Wesen_List_Insert, 600, 200);
        const PPlat P = Add(Plat_List_Insert, 200, 100);
        P->minX = 190, P->maxX = 210, P->minY = 90, P->maxY = 110;
        P->SchalterX = 300, P->SchalterY = 120;
    }

    // The coordinates are set before Insert sees the record. The pointer returned lets the caller
    // fill in further fields, as Build does for the platform.
    template <class T> static T* Add(void (*Insert)(T*), Integer pX, Integer pY) {
        T* X = NewRecord<T>();
        X->pX = pX;
        X->pY = pY;
        Insert(X);
        return X;
    }

    // Lines must end with the keys that leave the loop from the mode then active, LeavePattern or
    // LeaveCreatures. The history outlives the call, so a later Run can undo what an earlier one
    // did.
    static void Run(const std::string& Lines) {
        Script(Lines);
        Edit_Level();
    }

    // The open level as its file holds it.
    static Bytes Saved() {
        // The flag is put back after writing, so that taking a snapshot does not count as saving
        // the level.
        const bool Geaendert = Level_Geaendert;
        EXPECT_TRUE(Write_Level("snap.lvl").ok);
        Level_Geaendert = Geaendert;
        return test::read_file("snap.lvl");
    }

    // Undoes or redoes outside the loop; false when there is nothing.
    static bool Back() {
        // The place is discarded here, so calling this until it returns false simply counts the
        // steps still kept.
        TStelle Wo;
        return Undo(Wo);
    }

    static void New_Start() {
        // Without this, steps of the previous case would still be there for Back() to find.
        Undo_Clear();
        Kill_Level();
        Build();
    }
};

// Where two level files first differ; -1 when they are the same.
long Difference(const Bytes& a, const Bytes& b) {
    // Only the common length is compared here; a longer file is dealt with below.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return long(i);
    // If one file is the beginning of the other, they differ where the shorter ends: lengths 2 and
    // 3 with equal first bytes give 2. Two empty files give -1.
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

struct StepCase {
    const char* Name;
    std::string Keys;  // from the pattern mode, leaving the loop
};

TEST_F(EditUndo, EveryKindOfStepIsUndoneAndRedoneWhole) {
    const std::string Creatures = ToCreatures + Pause;
    // Each case has to make exactly one step, however many keys it takes: the sign is dragged by
    // two mouse moves under one held button, and the creature's dialog changes two values before
    // it is left.
    const StepCase Cases[] = {
        {"painted cell", "key Right\nkey Down\nkey Return\n" + LeavePattern},
        {"block copy", Menu_Item(BereichMarkieren) + "key Right\nkey Down\nkey Return\n" + Repeat("key Right", 3) +
                           Menu_Item(BereichEinfuegen) + LeavePattern},
        {"picker block", Menu_Item(Patternauswahl) +
                             "key Right\nkey Down\nkey Space\nkey Right\nkey Down\n"
                             "key Return\nkey Down\n" +
                             Menu_Item(PatternEinfuegen) + LeavePattern},
        {"new layer", Menu_Item(NeueEbene) + LastItem + LeavePattern},
        {"new tile set", Menu_Item(NeuePattern) + "type neu.dat\nkey Return\n" + LeavePattern},
        {"layer's properties", Menu_Item(Ebenendaten) + Item(1) + "type oben\nkey Return\n" + Item(4) +
                                   "type 2\nkey Return\n" + LastItem + LeavePattern},
        {"new sign", Creatures + Menu_Item(Hinzufuegen) + Item(NewSchild) + LastItem + LeaveCreatures},
        {"new platform", Creatures + Menu_Item(Hinzufuegen) + Item(NewPlattform) + LastItem + LeaveCreatures},
        {"deleted creature",
         Creatures + SelectKind(KindGegner) + "key Tab\n" + Pause + Menu_Item(Loeschen) + LeaveCreatures},
        {"dragged sign", Creatures + SelectKind(KindSchild) + "key Tab\n" + Pause + "button left\n" + Pause +
                             "mouse 10 5\n" + Pause + "mouse 10 5\n" + Pause + "button none\n" + Pause +
                             LeaveCreatures},
        {"range key",
         Creatures + SelectKind(KindPlattform) + "key Tab\n" + Pause + "key Right\n" + Pause + LeaveCreatures},
        {"switch placed", Creatures + SelectKind(KindPlattform) + "key Tab\n" + Pause + "button right\n" + Pause +
                              "mouse 10 5\n" + Pause + "button none\n" + Pause + LeaveCreatures},
        {"creature's dialog", Creatures + SelectKind(KindGegner) + "key Tab\n" + Pause + Menu_Item(Aendern) + Item(0) +
                                  "type 123\nkey Return\n" + Item(2) + "type 7\nkey Return\n" + LastItem +
                                  LeaveCreatures},
        {"hero created", Creatures + Menu_Item(Hinzufuegen) + Item(NewHeld) + LastItem + LeaveCreatures},
    };
    // The file has to exist before the case that types its name into the tile set dialog.
    WriteTileFile("neu.dat", 4);
    Build();
    for (const StepCase& t : Cases) {
        SCOPED_TRACE(t.Name);
        const Bytes A = Saved();
        Run(t.Keys);
        const Bytes B = Saved();
        // If the keys had no effect, A and B would be equal and the undo and redo checks would
        // pass without testing anything.
        EXPECT_NE(Difference(A, B), -1) << "the keys changed nothing";
        // The loop is entered afresh in the pattern mode, so steps made in the creature mode are
        // undone from the other mode here.
        Run(CtrlZ + LeavePattern);
        EXPECT_EQ(Difference(Saved(), A), -1);
        Run(CtrlY + LeavePattern);
        EXPECT_EQ(Difference(Saved(), B), -1);
        // A redone step must be undoable again. The second call then finds nothing, which shows
        // that the keys made one step and not several.
        EXPECT_TRUE(Back()) << "the step is kept after its redo";
        EXPECT_FALSE(Back()) << "one step";
        New_Start();
    }
}

TEST_F(EditUndo, TwentyMixedStepsUndoneGiveTheLevelAsLoadedAndRedoneTheLevelAsEdited) {
    WriteTileFile("neu.dat", 4);
    Build();
    ASSERT_TRUE(Write_Level("start.lvl").ok);
    Kill_Level();
    ASSERT_TRUE(Read_Level_For_Editor("start.lvl").ok);
    const Bytes Loaded = test::read_file("start.lvl");
    // Writing the level just read must give the same file. Otherwise the later comparisons with
    // Loaded could fail for reasons that have nothing to do with undo.
    ASSERT_EQ(Difference(Saved(), Loaded), -1);

    // The numbers at the line ends count the steps so far. Marking an area, selecting a layer and
    // picking a tile change no level data and so get no number.
    Run("key Return\nkey Right\nkey Return\nkey Down\nkey Return\n"           // 3
        + Menu_Item(BereichMarkieren) + "key Right\nkey Return\nkey Right\n"  //
        + Menu_Item(BereichEinfuegen)                                         // 4
        + Menu_Item(NeueEbene) + LastItem                                     // 5
        + Menu_Item(EbeneSelektieren) + Item(1) + Menu_Item(Patternauswahl) + "key Right\nkey Return\n" +
        "key Return\n"                                                                          // 6
        + Menu_Item(Ebenendaten) + Item(1) + "type zwei\nkey Return\n" + LastItem               // 7
        + Menu_Item(NeuePattern) + "type neu.dat\nkey Return\n"                                 // 8
        + Menu_Item(PatternEinfuegen) + LeavePattern);                                          // 9
    // The count goes on across a second run of the loop. Build makes two signs, so with the one
    // from step 10 there are three for the three Tabs.
    Run(ToCreatures + Pause + Menu_Item(Hinzufuegen) + Item(NewSchild) + LastItem               // 10
        + SelectKind(KindSchild) + Repeat("key Tab", 3) + Pause + "button left\n" + Pause       //
        + "mouse 20 10\n" + Pause + "button none\n" + Pause                                     // 11
        + Menu_Item(Loeschen) + Pause                                                           // 12
        + SelectKind(KindGegner) + "key Tab\n" + Pause + Menu_Item(Loeschen) + Pause            // 13
        + Menu_Item(Hinzufuegen) + Item(NewGegner) + LastItem + Pause                           // 14
        + SelectKind(KindPlattform) + "key Tab\n" + Pause + "key Left\n" + Pause                // 15
        + "press Left Shift\n" + Pause + "key Down\n" + Pause + "release Left Shift\n" + Pause  // 16
        + "button right\n" + Pause + "mouse -5 5\n" + Pause + "button none\n" + Pause           // 17
        + Menu_Item(Aendern) + Item(10) + LastItem + Pause                                      // 18
        + Menu_Item(Hinzufuegen) + Item(NewHeld) + LastItem + Pause                             // 19
        + SelectKind(KindHeld) + "key Tab\n" + Pause + "button left\n" + Pause + "mouse 5 5\n" + Pause +
        "button none\n" + Pause + LeaveCreatures);  // 20
    const Bytes Edited = Saved();
    // This and the hero check show that the script reached the dialogs it was meant for, before
    // anything is undone.
    EXPECT_EQ(Nth_Ebene(2)->EbenenName, "zwei");
    EXPECT_NE(Held, nullptr);

    // With 19 steps undone the first paint must still stand, so the level may not yet equal the
    // loaded one.
    Run(Repeat(CtrlZ, 19) + LeavePattern);
    EXPECT_NE(Difference(Saved(), Loaded), -1) << "fewer than 20 steps";
    Run(CtrlZ + CtrlZ + LeavePattern);  // the 21st finds nothing
    EXPECT_EQ(Difference(Saved(), Loaded), -1);
    EXPECT_EQ(Nth_Ebene(2), nullptr);
    EXPECT_EQ(Held, nullptr);

    // One redo more than there are steps; the surplus key must leave the level as it is.
    Run(Repeat(CtrlY, 21) + LeavePattern);
    EXPECT_EQ(Difference(Saved(), Edited), -1);
}

TEST_F(EditUndo, NewStepDropsWhatWasUndone) {
    Build();
    const PEbene E = Nth_Ebene(1);
    // Paints (0, 0) and (1, 0), then undoes the second, which leaves the cursor on (1, 0). The
    // next Right therefore paints (2, 0), and Ctrl+Y must find nothing left to redo.
    Run("key Return\nkey Right\nkey Return\n" + CtrlZ + "key Right\nkey Return\n" + CtrlY + LeavePattern);
    EXPECT_EQ(CellTile(*E, 0, 0), 0);
    EXPECT_EQ(CellTile(*E, 1, 0), Before(1, 0)) << "the undone paint came back";
    EXPECT_EQ(CellTile(*E, 2, 0), 0);
    // Two steps remain, the paints of (2, 0) and (0, 0); the dropped one must not take up an undo.
    Run(CtrlZ + CtrlZ + LeavePattern);
    EXPECT_EQ(CellTile(*E, 0, 0), Before(0, 0));
    EXPECT_EQ(CellTile(*E, 2, 0), Before(2, 0));
    EXPECT_FALSE(Back());
}

TEST_F(EditUndo, UndoAndRedoMoveTheCursorAndTheSelectionToTheStepInEitherMode) {
    Build();
    const PEbene Second = AddLayer(CDraw, 1, 1, "zwei");
    // A tile other than the 0 that painting puts there, so that the undone and the redone cell can
    // be told apart.
    SetCellTile(*Second, 25, 3, 5);
    // Paint (25, 3) of layer 2, then leave the cursor elsewhere and delete the
    // second creature in the creature mode.
    Run(Menu_Item(EbeneSelektieren) + Item(1) + Repeat("key Right", 25) + Repeat("key Down", 3) + "key Return\n" +
        Menu_Item(EbeneSelektieren) + Item(0) + Repeat("key Left", 20) + ToCreatures + Pause + SelectKind(KindGegner) +
        "key Tab\nkey Tab\n" + Pause + Menu_Item(Loeschen) + Pause + SelectKind(KindSchild) + "key Tab\n" + Pause +
        CtrlZ + Pause + LeaveCreatures);
    // A sign was selected when the deletion was undone, so the kind, number and position below
    // must come from the step itself.
    EXPECT_NE(Nth(Wesen_List_Anfang, Wesen_List_Ende, 2), nullptr);
    EXPECT_EQ(WesenArt, CFeind);
    EXPECT_EQ(WesenNr, 2);
    EXPECT_EQ(MX, 600);
    EXPECT_EQ(MY, 200);

    // Entering starts on layer 1 at (0, 0); the undo goes back to layer 2 and the cell.
    Run(CtrlZ + LeavePattern);
    EXPECT_EQ(CellTile(*Second, 25, 3), 5);
    EXPECT_EQ(Select, 2);
    // Column 25 lies outside a view of 20 columns that starts at 0, so the view has to scroll;
    // only scroll position and place in the view together give the cell.
    EXPECT_EQ(XGlobal + XLokal, 25);
    EXPECT_EQ(YGlobal + YLokal, 3);
    // Both the deletion and the paint are undone by now. Redo takes the step undone last, so one
    // Ctrl+Y brings back the paint alone.
    Run(CtrlY + LeavePattern);
    EXPECT_EQ(CellTile(*Second, 25, 3), 0);
    EXPECT_EQ(Select, 2);
    EXPECT_EQ(XGlobal + XLokal, 25);
}

TEST_F(EditUndo, DialogUndoneTakesThePictureBackWithItsName) {
    Build();
    std::filesystem::copy(std::filesystem::path(LUMA_DATA_DIR) / "info.cel", "info.cel");
    // The pointer is used again after undo and redo, so the test relies on the sign's record
    // staying where it is.
    const PSign S = Sign_List_Anfang->Next;
    Run(ToCreatures + Pause + SelectKind(KindSchild) + "key Tab\n" + Pause + Menu_Item(Aendern) + Item(4) +
        "type info.cel\nkey Return\n" + LastItem + LeaveCreatures);
    ASSERT_NE(S->EditPic, nullptr);
    Run(CtrlZ + LeavePattern);
    EXPECT_EQ(S->EditName, "");
    // Restoring the name alone would leave the sign with the picture of a file it no longer names.
    EXPECT_EQ(S->EditPic, nullptr);
    Run(CtrlY + LeavePattern);
    EXPECT_EQ(S->EditName, "info.cel");
    ASSERT_NE(S->EditPic, nullptr);
    EXPECT_GT(S->EditPic->dX, 0);
}

TEST_F(EditUndo, LayerDialogUndoneTakesTheTileSetBackWithItsName) {
    Build();
    const PPGrafik First = Pattern_List_Anfang->Next, Second = AddTiles("zwei.dat", 1);
    const PEbene E = Nth_Ebene(1);
    Run(Menu_Item(Ebenendaten) + Item(0) + Item(1) + LastItem + LeavePattern);
    ASSERT_EQ(E->Pattern, Second);
    Run(CtrlZ + LeavePattern);
    // The views draw through this pointer, so a layer with only its name restored would still show
    // the tiles of the other set.
    EXPECT_EQ(E->Pattern, First);
    EXPECT_EQ(E->PatternName, "tiles.dat");
    Run(CtrlY + LeavePattern);
    EXPECT_EQ(E->Pattern, Second);
    EXPECT_EQ(E->PatternName, "zwei.dat");
}

TEST_F(EditUndo, HistoryKeepsOnlyChangedCellsAndDropsTheOldestStepsBeyondItsBound) {
    MakeLevel(255, 128);
    AddTiles();
    const PEbene E = AddLayer();
    // One cell changed in a large block copy costs a few bytes.
    LBer = {0, 0, 254, 63};
    // Of the 255 x 64 = 16320 cells in the target area, the copy changes just (7, 69), the cell 64
    // rows below this one.
    SetCellTile(*E, 7, 5, 9);
    Record_Cells(0, 64, 254, 127, [E] { Copy_Block(*E, 0, 64); });
    EXPECT_LT(History_Bytes(), 1024u);
    Undo_Clear();
    EXPECT_EQ(History_Bytes(), 0u);

    // Copies of the top half over the bottom half, each changing every cell.
    const auto Copy = [E](Byte k) {
        // The top half is filled outside Record_Cells, so only the copy becomes a step and undoing
        // leaves the top half alone.
        for (Longint r = 0; r < 64; ++r)
            for (Longint c = 0; c < 255; ++c) SetCellTile(*E, c, r, k);
        Record_Cells(0, 64, 254, 127, [E] { Copy_Block(*E, 0, 64); });
    };
    Copy(1);
    const size_t OneCopy = History_Bytes();
    // With every cell changed, a step takes more than one byte per cell, 16320 in all.
    EXPECT_GT(OneCopy, size_t(255 * 64));
    const int Copies = 200;
    for (int k = 2; k <= Copies; ++k) {
        // The tile differs from the previous copy's each time, so no cell is left unchanged and
        // the steps stay equally large: after 1 come 3, 4 and so on up to 200, then 1 for k = 200.
        Copy(Byte(k % 200 + 1));
        ASSERT_LE(History_Bytes(), HistoryLimit);
    }
    // Whole steps only: the division rounds down, since a step is either kept complete or dropped.
    const int Kept = int(HistoryLimit / OneCopy);
    // If all copies fitted, none would be dropped and the bound would go untested.
    ASSERT_LT(Kept, Copies);
    int Undone = 0;
    while (Back()) ++Undone;
    EXPECT_EQ(Undone, Kept);
    // Back to just before the oldest copy kept: the bottom half as the copy before it left it.
    EXPECT_EQ(CellTile(*E, 100, 100), Byte((Copies - Kept) % 200 + 1));
}

TEST_F(EditUndo, NewOrLoadedLevelStartsWithoutHistory) {
    Build();
    ASSERT_TRUE(Write_Level("alt.lvl").ok);
    // Goes one entry down and confirms. It is the first answer given to both Load_Level and
    // New_Level, which are called here on a changed level.
    const std::string Nein = "key Down\nkey Return\n";
    // Puts a step into the history, as the paint further down does before New_Level; with an empty
    // history the checks would prove nothing.
    Run(ToCreatures + Pause + SelectKind(KindGegner) + "key Tab\n" + Pause + Menu_Item(Loeschen) + LeaveCreatures);
    Script(Nein + "type alt.lvl\nkey Return");
    Load_Level();
    // Makes sure that a level is open after loading, so the empty history is not that of a failed
    // load.
    ASSERT_TRUE(Level_Da);
    EXPECT_EQ(History_Bytes(), 0u);
    EXPECT_FALSE(Back());

    Run("key Return\n" + LeavePattern);
    Script(Nein + LastItem);
    New_Level();
    EXPECT_EQ(History_Bytes(), 0u);
    EXPECT_FALSE(Back());
}

TEST_F(EditUndo, UndoAfterSavingLeavesTheLevelChanged) {
    Build();
    Run("key Return\n" + LeavePattern);
    Save_Level();
    ASSERT_FALSE(Level_Geaendert);
    // Saving keeps the history. Undoing past the save makes the level differ from its file, so the
    // flag must be set again.
    EXPECT_TRUE(Back());
    EXPECT_TRUE(Level_Geaendert);
    EXPECT_EQ(CellTile(*Nth_Ebene(1), 0, 0), Before(0, 0));
}

}  // namespace
