// AFS: cels and pictures from loose files in the data directory or from the
// container.
#pragma once
#include <string>

#include "gfx/atv.h"

extern std::string Afs_Cnt_Name;
extern TColor Afs_Color;
extern std::array<Byte, 16> Afs_Future;
// When set, a cel or picture that is missing or cannot be loaded is named on
// stderr, once per file (set by a program before its modules start).
extern bool Afs_Report_Failures;

// A loose file of that plain name (no path, no "..") in the data directory
// that can be opened for reading; a directory is none.
bool FileExists(const std::string& FileName);
// Loads into the header Handle points to; allocates its pixel block.
bool AFS_Load_Cel(const std::string& Name, TCel Handle);
// While one lives, each cel file is read once: a cel of the same name loaded
// again gets what the first load read, with the same allocations and results.
class AFS_Cel_Batch {
public:
    AFS_Cel_Batch();
    ~AFS_Cel_Batch();
    AFS_Cel_Batch(const AFS_Cel_Batch&) = delete;
    AFS_Cel_Batch& operator=(const AFS_Cel_Batch&) = delete;
};
// Handle.Image = ScreenSegment: pixels into the visible screen; else a new block.
bool AFS_Load_Pic(const std::string& Name, TPic& Handle);
// Why the loose picture file Name could not be loaded whole, from what the
// file holds and the header the load read into Pic; ToScreen: it was loaded
// into the visible screen.
std::string AFS_Why_Not_Loaded(const std::string& Name, const TPic& Pic, bool ToScreen);

void AFS_Init();
