// The title-set writer's first phase: the job's signals are reset, the input
// path and the output folder are checked, the output becomes a VIDEO_TS folder
// (created after asking), and the progress display starts.
#include <vector>

#include "common/stage_report.h"
#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/intake_messages.h"
#include "ifo/output_lock.h"
#include "ifo/v_info.h"
#include "platform/vb_error.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"

namespace {

// Folds only A to Z; any other byte, accented letters included, must match exactly in the
// comparisons built on this.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
// Tests the last three characters in any letter case and needs no dot before them; a shorter text
// is refused by the size test before substr could go out of range.
bool EndsWithVob(const std::string& s) { return s.size() >= 3 && SameText(s.substr(s.size() - 3), "vob"); }

// The last component of a folder path that ends in "\".
std::string LastComponent(const std::string& folder) {
  std::string s = folder.substr(0, folder.size() - 1);
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // returned.
  return s.substr(s.find_last_of('\\') + 1);
}

bool Refuse(const std::string& text) {
  JobAbortFlag = vbTrue;
  intake::Warn(text);
  return false;
}

// Creates the missing folders of `out` (ending in "\") from the top down.
void CreateFolders(const std::string& out) {
  std::vector<std::string> missing;   // last component of out first
  std::string rest = out;
  // Climbs to the nearest folder that exists. With only "D:\" present, "D:\A\B\" leaves missing as
  // B, A and rest as "D:\".
  while (!win::FolderExists(rest)) {
    std::string s = rest.substr(0, rest.size() - 1);
    size_t cut = s.find_last_of('\\');
    // No backslash left means there is no parent to climb to, as with an absent drive; the cap of
    // 100 levels bounds the loop. CheckTitleSetJob catches the throw.
    if (cut == std::string::npos || missing.size() == 100)
      throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + out);
    missing.push_back(s.substr(cut + 1));
    rest = s.substr(0, cut + 1);
  }
  // Runs backwards because each folder needs its parent first: "D:\A", then "D:\A\B".
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    rest += *it;
    win::MakeDir(rest);
    rest += "\\";
  }
}

}  // namespace

bool CheckTitleSetJob() {
  try {
    IFO_mainForm& job = IFO_main();
    job.Timer1()->SetEnabled(false);
    // Cleared before the first check, since each refusal below sets it again for the caller to
    // see.
    JobAbortFlag = vbFalse;
    CancelRequest = vbFalse;
    CancelFlag = vbFalse;
    PlayTimeTotalMode = vbFalse;

    if (job.Combo1()->Text().empty()) return Refuse("You don't have VOB file !!!");
    job.key_press_Entry = vbFalse;
    if (!EndsWithVob(job.Combo1()->Text())) return Refuse("This is not a VOB file, Please put a VOB file !!!");
    if (job.Combo2()->Text().empty()) return Refuse("You don't have output directory !? ");
    // A text of up to three characters, such as "D:\", is a drive root and cannot name a file.
    if (job.Combo2()->Text().size() > 3) {
      std::string folder = job.Combo2()->Text();
      if (folder.back() == '\\') folder.pop_back();
      if (win::FileExists(folder)) return Refuse(" This is not directory name, Please put directory name !!!");
    }

    std::string out = job.Combo2()->Text();
    // back() needs a non-empty text, which the check above guarantees.
    if (out.back() != '\\') out += "\\";
    job.Combo2()->SetText(out);
    // Lengths stand for forms here: 3 is a drive root, and 12 fits "D:\VIDEO_TS\" (3 + 8 + 1), so
    // both end as "D:\VIDEO_TS\VIDEO_TS\".
    if (out.size() == 3) {
      out += "VIDEO_TS\\VIDEO_TS\\";
      job.Combo2()->SetText(out);
    } else if (out.size() == 12) {
      out += "VIDEO_TS\\";
      job.Combo2()->SetText(out);
    }

    if (!win::FolderExists(out)) {
      if (vb::MsgBox(" You don't have this directory, do you want create it ?", vb::vbYesNo, "Message") != vb::vbYes) {
        JobAbortFlag = vbTrue;
        return false;
      }
      CreateFolders(out);
      if (!SameText(LastComponent(out), "VIDEO_TS")) {
        win::MakeDir(job.Combo2()->Text() + "VIDEO_TS");
        // From here the final path is in Combo2 only; out keeps the shorter one, so later steps
        // must read Combo2.
        job.Combo2()->SetText(job.Combo2()->Text() + "VIDEO_TS\\");
      }
    } else if (!SameText(LastComponent(out), "VIDEO_TS")) {
      if (!win::FolderExists(job.Combo2()->Text() + "VIDEO_TS")) win::MakeDir(job.Combo2()->Text() + "VIDEO_TS");
      job.Combo2()->SetText(job.Combo2()->Text() + "VIDEO_TS\\");
    }

    // A second station's job on this folder is refused before anything is written.
    if (!HoldOutputFolder(job.Combo2()->Text())) return Refuse(job.Combo2()->Text() + kOutputFolderBusy);

    job.Processing_Stop_value = 500;
    StageReport& bar = Stages();
    bar.SetProgressMin(0);
    bar.SetProgressMax(500);
    bar.SetProgressVisible(true);
    bar.SetProgressValue(bar.ProgressMin());
    job.processing_time = vbFalse;
    job.processing_stop = vbFalse;
    // Started only once every check has passed and the folder is held, so a refused job leaves the
    // display untouched.
    job.Timer2()->SetEnabled(true);
    Stages().SetRemainingTime("");
    V_info().Label11()->SetCaption("");
    return true;
  } catch (const std::exception& e) {
    NoteTrapCause("title set checks", e);
    intake::Warn(intake::kWriterErrors);
    JobAbortFlag = vbTrue;
    return false;
  }
}
