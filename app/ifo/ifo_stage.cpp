#include "ifo/ifo_stage.h"

#include <algorithm>

#include "common/main_window_state.h"
#include "common/shared_state.h"
#include "common/stage_report.h"
#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/ifo_writers.h"
#include "ifo/intake.h"
#include "ifo/output_lock.h"
#include "ifo/vob_list.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

bool dropModeClaimed = false;
int writersRunning = 0;

void Say(const std::string& text, int style = vb::vbExclamation, const std::string& title = "Message") {
  vb::MsgBox(text, style, title);
}

// Style 304: the warning icon with the second button as default.
constexpr int kStyle304 = vb::vbExclamation | vb::vbDefaultButton2;

bool EndsInVob(const std::string& name) {
  if (name.size() < 3) return false;
  std::string tail = name.substr(name.size() - 3);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == "vob";
}

// The name part of an existing file, spelled as stored; empty when none exists.
std::string ExistingName(const std::string& winPath) {
  auto stored = win::FindStoredName(winPath);
  if (!stored || !win::FileExists(*stored)) return {};
  return win::FileNamePart(*stored);
}

// The drive of the output folder must be one the job can write to.
bool OutputDriveUsable(const std::string& folder, double* typeOut = nullptr) {
  unsigned type = win::GetDriveTypeA(folder.substr(0, 3));
  if (typeOut) *typeOut = type;
  switch (type) {
    case win::DRIVE_UNKNOWN: Say("This drive cannot be identified!"); return false;
    case win::DRIVE_NO_ROOT_DIR: Say("This drive does not exist!"); return false;
    case win::DRIVE_CDROM: Say("This is a CDROM or DVDROM, it cannot be output directory!"); return false;
    default: return true;
  }
}

struct WriterScope {
  WriterScope() { ++writersRunning; }
  ~WriterScope() { --writersRunning; }
};

// The stage's own failure: the one place it sets JobAbortFlag itself.
StageOutcome Aborted() {
  JobAbortFlag = vbTrue;
  return StageOutcome::Failed;
}

// A step that returned false has shown its message; the steps that fail set
// JobAbortFlag, so it tells a failure from a refusal, and CancelFlag a stop.
StageOutcome AfterStep() {
  if (JobAbortFlag != vbTrue) return StageOutcome::Refused;
  return CancelFlag == vbTrue ? StageOutcome::Stopped : StageOutcome::Failed;
}

bool RunWriters() {
  WriterScope scope;
  if (!WriteTitleSet() || JobAbortFlag == vbTrue) return false;
  return WriteVideoManager() && JobAbortFlag != vbTrue;
}

// The virtual-drive dialog offers the folder the writers have just made.
void ShowMappingFolder() { Virtual_drive_mapping().SetMappingFolder(IFO_main().Combo2()->Text()); }

}  // namespace

bool ClaimDropMode() {
  if (dropModeClaimed || writersRunning > 0 || DVD_KEL_main_state().Processing_ID_number != 0) return false;
  dropModeClaimed = true;
  return true;
}

void ResetDropModeForTests() { dropModeClaimed = false; }

void SetIfoWriterRunning(bool running) { writersRunning += running ? 1 : -1; }

static StageOutcome RunIfoSteps() {
  StageReport& report = Stages();
  auto& job = IFO_main();
  WriterScope stage;  // no drop run may start while the stage runs
  report.SetStageStatus(StageReport::IfoFiles, "Processing...");
  report.SetWorkStatus(" Creating DVD IFO files...");
  job.key_pressing_flay1 = vbFalse;
  job.key_pressing_flay2 = vbFalse;

  const std::string input = DVD_KEL_main_state().Encoding_vob_files;
  // The work folder is the output folder: another station's job there is
  // refused before the first file is made (a folder still to be made is
  // locked by the writers once they made it).
  const std::string folder = win::FolderPart(input);
  try {
    if (win::FolderExists(folder) && !HoldOutputFolder(folder)) {
      Say(folder + "\\" + kOutputFolderBusy);
      return Aborted();
    }
  } catch (const std::exception& e) {
    NoteTrapCause("IFO stage", e);
    Say("Internal error: IFO-001 !!!");
    return StageOutcome::Failed;
  }
  std::string name = ExistingName(input);
  if (name.empty()) {
    win::File::Create(input).Close();
    name = ExistingName(input);
  }
  job.VOB_Directory = win::FolderPart(input);
  job.Combo2()->SetText(job.VOB_Directory);
  if (!EndsInVob(name)) {
    Say(" This is not a VOB file, Please put a VOB file !!!", kStyle304, "Detecting VOB file");
    return StageOutcome::Refused;
  }
  job.Combo1()->SetText(input);
  if (job.Combo1()->Text().empty()) {
    Say(" Please select VOB file !!!");
    return StageOutcome::Refused;
  }
  if (job.Combo2()->Text().empty()) job.Combo2()->SetText("C:\\");

  if (!FindVobSet() || BadVobFlag == vbTrue) {
    if (BadVobFlag == vbTrue) {
      Say("You got a bad VOB file, Please confirm your VOB file !!!");
      job.Combo1()->SetText("");
      job.Combo2()->SetText("");
    }
    return Aborted();
  }
  if (!VobSetFitsTheImage()) return AfterStep();
  if (VOB_List().IsLoaded()) VOB_List().Unload();
  bool accepted;
  if (VobFileCount == 1) {
    accepted = AcceptSingleVob() && ProbeAudioStream() && ProbeVideoStream();
  } else {
    ShowVobList();
    accepted = TakeVobList();
  }
  if (!accepted || JobAbortFlag == vbTrue) return AfterStep();

  try {
    ImageFileName = win::FileNamePart(job.Combo1()->Text());
    if (job.Combo1()->Text().empty()) {
      Say("Please select VOB file!");
      return StageOutcome::Refused;
    }
    if (job.Combo2()->Text().empty()) {
      Say("Please select destination directory!");
      return StageOutcome::Refused;
    }
    if (!OutputDriveUsable(job.Combo2()->Text())) return StageOutcome::Refused;
    if (!win::FileExists(job.Combo1()->Text())) {
      Say("There are not VOB files in this directory !!!");
      return StageOutcome::Refused;
    }
    job.Copy_vob = job.Copy_vob_keeper;
    if (!RunWriters()) return AfterStep();
    ShowMappingFolder();
    report.SetStageStatus(StageReport::IfoFiles, "Finished");
    report.SetStageStatus(StageReport::DiscImage, "Processing...");
    report.SetWorkStatus(" Creating DVD image file...");
    return StageOutcome::Done;
  } catch (const std::exception& e) {
    // The trap leaves JobAbortFlag as it is.
    NoteTrapCause("IFO stage", e);
    Say("Internal error: IFO-001 !!!");
    return StageOutcome::Failed;
  }
}

StageOutcome RunIfoStage() {
  // The folder stays locked for the image build only when its files were made.
  const StageOutcome outcome = RunIfoSteps();
  if (outcome != StageOutcome::Done) ReleaseOutputFolder();
  return outcome;
}

bool TakeDroppedVob() {
  auto& job = IFO_main();
  try {
    job.key_pressing_flay1 = vbFalse;
    job.key_pressing_flay2 = vbFalse;
    // The name of the file the argument names: none when no such file exists.
    std::string name = ExistingName(job.Drop_string);
    if (name.empty()) {
      Say(" This is not file name, Please put a file name !!!", kStyle304, "MsgBox Demonstration");
      return true;
    }
    job.VOB_Directory = win::FolderPart(job.Drop_string);
    if (job.Combo2()->Text().empty()) job.Combo2()->SetText(job.VOB_Directory + "\\");
    if (!EndsInVob(name)) {
      Say(" This is not a VOB file, Please put a VOB file !!!", kStyle304, "Detecting VOB file");
      return true;
    }
    job.Combo1()->SetText(job.Drop_string);
    job.Select_file = job.Combo1()->Text();
    bool found = FindVobSet();
    // A file without a pack header cannot make a title; the run stops here.
    if (!found || BadVobFlag == vbTrue) {
      if (BadVobFlag == vbTrue) Say("You got a bad VOB file, Please confirm your VOB file !!!");
      job.Combo1()->SetText("");
      return false;
    }
    if (!VobSetFitsTheImage()) {
      job.Combo1()->SetText("");
      return false;
    }
    if (VOB_List().IsLoaded()) VOB_List().Unload();
    // A set the probes refused (its message shown) must not be written with
    // attribute codes it does not have: the run ends here.
    bool accepted = VobFileCount == 1 ? AcceptSingleVob() && ProbeAudioStream() && ProbeVideoStream()
                                      : AcceptMultiVob();
    if (!accepted) return false;
    job.Drag_Dir_message_keeper = job.Combo1()->Text().substr(0, 2);
    job.DragDrop_Dir_path_flag1 = vbTrue;
  } catch (const std::exception& e) {
    NoteTrapCause("drop mode", e);
    Say(kSystemErrors);
  }
  return true;
}

static bool RunDroppedWriterSteps() {
  auto& job = IFO_main();
  job.Timer3()->SetEnabled(false);
  try {
    if (job.Combo1()->Text().empty()) {
      Say("Please select VOB file!");
      return false;
    }
    if (job.Combo2()->Text().empty()) {
      Say("Please select destination directory!");
      return false;
    }
    if (!OutputDriveUsable(job.Combo2()->Text(), &job.Output_directoy_confirm1)) return false;
    if (!win::FileExists(job.Combo1()->Text())) {
      Say("There are not VOB files in this directory !!!");
      return false;
    }
    job.Copy_vob = job.Copy_vob_keeper;
    WriterScope scope;
    if (!WriteTitleSet() || JobAbortFlag == vbTrue) {
      job.Counter = 0;
      return false;
    }
    if (!WriteVideoManager() || JobAbortFlag == vbTrue) return false;
    ShowMappingFolder();
    return true;
  } catch (const std::exception& e) {
    // Nothing above may end the program; the writers report their own failures.
    NoteTrapCause("drop mode", e);
    Say(kSystemErrors);
    return false;
  }
}

bool RunDroppedWriters() {
  const bool made = RunDroppedWriterSteps();
  if (!made) ReleaseOutputFolder();
  return made;
}
