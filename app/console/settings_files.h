// The two settings files of the program folder: "parameter_keeper" (the
// session parameters, 14 lines) and "Logo_name_keeper" (the logo slots, 21
// lines), both in KeeperLine form. Start-up reads them, shutdown rewrites
// them whole (a temporary file renamed over the old one).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/keeper_file.h"
#include "common/vbtypes.h"
#include "formats/val.h"

// The 14 lines of "parameter_keeper", by meaning.
struct SessionParameters {
  std::string work_directory;             // line 1: the work folder
  std::string copy_folder;                // line 2: folder of the last image chosen for copying
  std::string region_code = "ALL";        // line 3: "1" .. "6" or "ALL"
  bool single_play = false;               // line 4: "1" Single play, anything else Loop
  bool disc_39 = false;                   // line 5: "1" 3.9 GB (written "0" always)
  bool ntsc = true;                       // line 6: "1" NTSC (written "1" always)
  bool pcm = true;                        // line 7: "1" PCM, anything else AC-3
  double write_box = 0, verify_box = 2, preview_box = 1, test_box = 0;  // lines 8-11
  std::string set_time = "02:00:00";      // lines 12-14: hh, mm, ss of hh:mm:ss
};

// The first `lines` lines (1..14) of "parameter_keeper"; the fields beyond
// keep their defaults. Throws vb::RuntimeError 53 when the file is missing (or
// is a folder) and 62 when it holds fewer lines or one of them is not in the
// line form.
SessionParameters ReadSessionParameters(int lines = 14);
// The 14 lines as shutdown writes them.
std::vector<std::string> SessionParameterLines(const SessionParameters& p);
// Throws vb::RuntimeError 5 before touching the file when a text holds a
// double quote or a line break.
void WriteSessionParameters(const SessionParameters& p);

// The 21 lines of "Logo_name_keeper" (the module variables LogoSlotCaption,
// LogoSlotFlag and AddLogoLine hold them while the program runs).
struct LogoSettings {
  std::string caption[11];   // lines 1-10 at [1]..[10]
  std::string slotFlag[11];  // lines 11-20 at [1]..[10]: exactly "1" selects the slot
  std::string addLogoLine;   // line 21: the "Add Logo" value as text
  // Captions of a damaged file that the line form cannot hold (a double quote,
  // a line break): left out of `caption`, so the next close can write the file.
  std::vector<std::pair<int, std::string>> droppedCaptions;
};

// Never fails: lines of a missing or short file stay empty, and so do the
// captions it drops.
LogoSettings ReadLogoSettings();
std::vector<std::string> LogoSettingsLines(const LogoSettings& s);
void WriteLogoSettings(const LogoSettings& s);

// Exactly "1" selects a slot ("-1", "1 ", " 1" do not).
inline bool SlotSelected(const std::string& flag) { return flag == "1"; }
inline std::string SlotFlagText(Flag selected) { return selected ? "1" : "0"; }
// Line 21 as written: the last character of the "Add Logo" value as text.
std::string AddLogoText(double temp_check5);

using keeper::LogoNameKeeperPath;
using keeper::ParameterKeeperPath;
