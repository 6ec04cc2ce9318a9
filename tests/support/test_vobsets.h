// Test VOB sets made at test time through the muxer from the committed clips
// (tools/clips): fast, a few MB at most. Link `strell_dvdcheck`.
//
//   TestVobSet s;               // NTSC, AC-3, one cell of ~3 s, one file DVD_kel.vob
//   s.cells = 61;               // 61 cells of one second
//   s.files = 3;                // split into DVD_kel.vob, DVD_kel2.vob, DVD_kel3.vob
//   s.fault = vobmux::Fault::CellIdGap;
//   vobmux::MuxResult r = MakeTestVobSet(Tmp() + "/in", s);
//   r.files, r.vobus (sector, cell id, VOB id, times of every VOBU as written)
#pragma once

#include <string>

#include "vobmux.h"

struct TestVobSet {
  bool pal = false;                                 // 720x576 25 fps, else 720x480 29.97
  vobmux::AudioKind audio = vobmux::AudioKind::Ac3;
  int cells = 1;         // cells of `secondsPerCell` each
  double secondsPerCell = 0;  // 0: 1 s when cells > 1, else the clip once (3 s)
  int files = 1;         // split into this many files of about equal size (at pack boundaries)
  int vobId = 1;
  vobmux::Fault fault = vobmux::Fault::None;
  std::string baseName = "DVD_kel";
};

// Writes the set into `folder` (created); throws vobmux::MuxError when the set
// asked for cannot be made (for example more files than packs).
vobmux::MuxResult MakeTestVobSet(const std::string& folder, const TestVobSet& set);

// The committed sample clips.
std::string ClipPath(const std::string& name);  // "ntsc.m2v", "pal.m2v", "tone.ac3", "tone.pcm"
