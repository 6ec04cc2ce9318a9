// Intake of a VIDEO_TS folder into the image file table (and the image
// window's list), and the snapshot of the folder that one build is made from.
#pragma once
#include <cstdint>
#include <string>

#include "formats/image_plan.h"

// --- ImageFileTable: the DVD files of the last intake ------------------------
// Slots: 1 VIDEO_TS.IFO, 2 VIDEO_TS.BUP, 3 VTS_01_0.IFO, 4 VTS_01_0.BUP,
// 5 VTS_01_0.VOB, 6 VIDEO_TS.VOB, 6 + v title VOB v; names as stored, sizes in
// bytes (0 for a missing optional file).
extern std::string ImageFileNames[101];
extern int64_t ImageFileSizes[101];
extern int TitleSetCount;
extern int TitleVobCount;

// Lists the folder named by Main_Menu.Drop_dir_name into the table and the
// window's list; refusals and failures are shown in a message box each (a
// failure also sets JobAbortFlag). Does nothing while a build runs.
void LoadVideoTsFolder();
// Whether the last intake took its folder whole (a window build needs one).
bool LastIntakeValid();

namespace image {

// The folder as it is now, for one build. Throws PlanRefusal with the
// intake's message when the folder is not a VIDEO_TS folder the image can take.
FolderSnapshot SnapshotVideoTsFolder(const std::string& folder);
// The same for the build about to start: the folder's intake at the start of
// the build, whose snapshot also refreshes the image file table and the list.
FolderSnapshot TakeFolderForBuild(const std::string& folder);

// The list line of a file in slot `slot` (line format of the window's columns).
std::string IntakeListLine(int slot, const std::string& name, int64_t size);

}  // namespace image
