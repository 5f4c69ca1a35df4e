// Undo and redo for the editing loop: a history of the changes made to the
// open level, one step per user action. A step keeps only what it changed:
// the cells it changed, the fields of one record before and after, or a record
// that left or joined its list. The history is bounded; the oldest steps go.
// It belongs to the open level and is emptied before the level is released.
#pragma once
#include <cstddef>
#include <functional>

#include "editor/tak_edit.h"

namespace Tak_Edit {

// Bytes the history keeps at most, counted over its steps.
constexpr size_t HistoryLimit = 8 * 1024 * 1024;

// What a step changed besides cells: a kind of entity (CHeld, CPlat, CSign,
// CFeind), a layer or a tile set.
constexpr Byte CEbene = 5;
constexpr Byte CGrafik = 6;

// Where a step happened: the pattern cursor as it stood then, and the record
// changed (Art 0: cells) with its number in its list as it is now (0 when
// none has it: the hero, or a record that left), at the level pixel (pX, pY):
// the entity's position, else the cursor cell's.
struct TStelle {
    Byte Art = 0;
    Integer Nr = 0;
    Integer Select = 1, XGlobal = 0, YGlobal = 0, XLokal = 0, YLokal = 0;
    Integer pX = 0, pY = 0;
};

// Undoes the last step done, or redoes the last undone; false when there is
// none. Where it happened goes to Wo. Level_Geaendert becomes true.
bool Undo(TStelle& Wo);
bool Redo(TStelle& Wo);
// Empties the history and releases the records it keeps. Called while the
// level it was made on is still there.
void Undo_Clear();
// Bytes the history holds now, as counted against HistoryLimit.
size_t History_Bytes();

// ---------------------------------------------------------------- recording
// Each records one step and drops the undone ones; nothing when nothing changed.

// Change writes cells of the selected layer within columns c0..c1 and rows
// r0..r1 (none when an end lies before its start).
void Record_Cells(Longint c0, Longint r0, Longint c1, Longint r1, const std::function<void()>& Change);
// Around a change of the Nr-th record of kind Art (the hero has no number):
// Change_Begin notes it as it is, Change_End makes the step. While a change
// is open, Change_Begin does nothing; Change_End without one does nothing.
void Change_Begin(Byte Art, Integer Nr);
void Change_End();
// The record just appended to the list of kind Art (CPlat, CSign, CFeind,
// CEbene, CGrafik), its dialog done.
void Record_Appended(Byte Art);
// Takes the Nr-th entity of kind CPlat, CSign or CFeind out of its list into
// the history; nothing for other kinds or a number that names none.
void Delete_Entity(Byte Art, Integer Nr);

}  // namespace Tak_Edit
