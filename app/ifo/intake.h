// The VOB intake: discovery and acceptance of the VOB set, the stream probes,
// and the first two phases of the title-set writer (job checks with the output
// folder, then the navigation-pack scan). Each returns false after it has shown
// its message and set JobAbortFlag to -1 where the job must end.
#pragma once

// VOB set discovery from IFO_main.Combo1's text; fills the VobSet.
bool FindVobSet();
// A set the disc image cannot hold (more than 9 files, a file of 1 GB or more)
// is refused by the entries before anything is written for it, with the image
// build's own words.
bool VobSetFitsTheImage();
// The pack-header search of the open file SearchFileNumber; sets FirstPackPosition
// or BadVobFlag.
bool FindFirstPackHeader();

// Acceptance: one file, several files (drop mode), the VOB list window's take-back.
bool AcceptSingleVob();
bool AcceptMultiVob();
void ShowVobList();      // the VOB list window, without waiting
bool TakeVobList();

// The stream probes of VOB 1 (audio first, then video); fill VobAttributeCodes
// and the labels of V_info.
bool ProbeAudioStream();
bool ProbeVideoStream();

// Title-set writer, phase 1: reset the job signals, check input and output on the
// job form, settle the output VIDEO_TS folder, start the progress display.
bool CheckTitleSetJob();
// Title-set writer, phase 2: the navigation-pack scan of the whole VOB set into
// the per-cell tables, the cell times and "VOB_SAD.ifo" in the output folder.
bool ScanNavigationPacks();
