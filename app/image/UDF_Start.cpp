#include "image/UDF_Start.h"

#include <cstdio>
#include <optional>

#include "common/shared_state.h"
#include "common/main_window_state.h"
#include "common/stage_report.h"
#include "common/traps.h"
#include "image/Main_Menu.h"
#include "image/folder_intake.h"
#include "image/image_file.h"
#include "formats/image_plan.h"
#include "formats/image_regions.h"
#include "platform/crc_dll/crc_dll.h"
#include "platform/vb_app.h"
#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_dll.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

bool buildRunning = false;
bool closeRequested = false;

class RunningBuild {
public:
  RunningBuild() {
    buildRunning = true;
    closeRequested = false;
  }
  ~RunningBuild() {
    buildRunning = false;
    closeRequested = false;
  }
};

std::string Two(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02d", v);
  return s;
}

// The build instant into the window's date members.
void KeepBuildInstant(const image::BuildInstant& t) {
  Main_MenuForm& m = Main_Menu();
  m.UDF_Year = std::to_string(t.year);
  m.UDF_Year_H = m.UDF_Year.substr(0, 2);
  m.UDF_Year_L = m.UDF_Year.substr(m.UDF_Year.size() - 2);
  m.UDF_Year_H_1 = m.UDF_Year_H.substr(0, 1);
  m.UDF_Year_H_2 = m.UDF_Year_H.substr(1, 1);
  m.UDF_Year_L_1 = m.UDF_Year_L.substr(0, 1);
  m.UDF_Year_L_2 = m.UDF_Year_L.substr(1, 1);
  auto split = [](int v, std::string& both, std::string& h, std::string& l) {
    both = Two(v);
    h = both.substr(0, 1);
    l = both.substr(1, 1);
  };
  split(t.month, m.UDF_Month, m.UDF_Month_H, m.UDF_Month_L);
  split(t.day, m.UDF_Date, m.UDF_Date_H, m.UDF_Date_L);
  split(t.hour, m.UDF_Hour, m.UDF_Hour_H, m.UDF_Hour_L);
  split(t.minute, m.UDF_Minute, m.UDF_Minute_H, m.UDF_Minute_L);
  split(t.second, m.UDF_Second, m.UDF_Second_H, m.UDF_Second_L);
}

void ShowProgressStart() {
  StageReport& bar = Stages();
  bar.SetProgressVisible(false);
  bar.SetProgressValue(bar.ProgressMin());
  Main_Menu().Counter = 0;
  Main_Menu().Processing_Stop_value = 500;
  bar.SetProgressMin(0);
  bar.SetProgressMax(500);
  bar.SetProgressVisible(true);
  bar.SetProgressValue(bar.ProgressMin());
  Main_Menu().processing_stop = vbFalse;
  Main_Menu().Timer11()->SetEnabled(true);
}

// A build that ended without its image stops the progress display at once:
// a sweep that went on would tell the operator that work is still going on.
void StopProgressDisplay() {
  Main_MenuForm& menu = Main_Menu();
  if (!menu.IsLoaded()) return;
  menu.Timer11()->SetEnabled(false);
  menu.Timer12()->SetEnabled(false);
}

// The one place the build sets JobAbortFlag: a build that failed ends the job.
ImageBuildOutcome Aborted(ImageBuildOutcome outcome) {
  JobAbortFlag = -1;
  return outcome;
}

ImageBuildOutcome Trap(const std::exception& e) {
  NoteTrapCause("image build", e);
  vb::MsgBox("Interal error UDF-001.", vb::vbExclamation, "Message");
  auto* rt = dynamic_cast<const vb::RuntimeError*>(&e);
  return Aborted((rt && rt->Number() == vb::ErrDiskFull) ? ImageBuildOutcome::NoSpace : ImageBuildOutcome::Failed);
}

const char kImageBusy[] = " is being created by another job, please try again later!";

ImageBuildOutcome RunBuild(const std::string& imagePath) {
  Main_MenuForm& menu = Main_Menu();
  menu.Opertion_Stop = vbFalse;
  menu.StatusBar1()->SetSimpleText("  Please waiting...");

  // One snapshot of the folder and one reading of the clock feed every region.
  image::ImagePlan plan;
  try {
    plan = image::MakeImagePlan(image::TakeFolderForBuild(menu.Drop_dir_name), image::CaptureBuildInstant());
  } catch (const image::PlanRefusal& refusal) {
    vb::MsgBox(refusal.what(), vb::vbExclamation, "Message");
    menu.StatusBar1()->SetSimpleText("");
    return Aborted(ImageBuildOutcome::Failed);
  }
  KeepBuildInstant(plan.instant);

  ShowProgressStart();
  Stages().SetRemainingTime(image::RemainingTimeCaption(plan.totalSectors, &menu.remain_play_time));
  menu.Timer12()->SetEnabled(true);
  vb::DoEvents();

  auto* getCksum = win::Bind<GetCksum_fn>("CRC_DLL", "_GetCksum@8");
  image::TagList tags;
  image::HeadArea head = image::BuildHeadArea(plan, tags);
  image::StampDescriptorCrcs(tags, head, [getCksum](const uint8_t* data, int16_t n) { return getCksum(data, n); });

  image::WriteHooks hooks;
  hooks.stopRequested = [] {
    return Main_Menu().Opertion_Stop != vbFalse || closeRequested || vb::TerminationRequested();
  };
  image::WriteResult result = image::WriteDiscImage(plan, head, imagePath, hooks);

  menu.processing_stop = vbTrue;
  menu.Timer12()->SetEnabled(false);
  if (result == image::WriteResult::Stopped) {
    // No sweep may complete and announce an image that was not made.
    StopProgressDisplay();
    menu.StatusBar1()->SetSimpleText("  Opertion stopped !!!");
    return ImageBuildOutcome::Stopped;
  }
  menu.StatusBar1()->SetSimpleText("");
  return ImageBuildOutcome::Built;
}

}  // namespace

bool ImageBuildRunning() { return buildRunning; }

void CloseImageFiles() {
  if (buildRunning) closeRequested = true;
}

std::string DiscImagePath(const std::string& vobName, const std::string& workFolder) {
  if (vobName.size() < 3) throw vb::RuntimeError(vb::ErrBadFileName, "Image name too short: " + vobName);
  // Only the name part: nothing of the VOB's own path may lead the image out
  // of the work folder.
  std::string base = win::FileNamePart(vobName);
  if (base.size() < 3) throw vb::RuntimeError(vb::ErrBadFileName, "Image name too short: " + vobName);
  std::string name = base.substr(0, base.size() - 3) + "dvi";
  std::string folder = workFolder;
  if (folder.empty() || folder.back() != '\\') folder += "\\";
  std::string path = folder + name;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".dvi") != 0) {
    if (path.size() >= 4 && path[path.size() - 4] == '.')
      path = path.substr(0, path.size() - 4) + ".dvi";
    else
      path += ".dvi";
  }
  return path;
}

std::optional<win::NameLock> HoldImageName(const std::string& imagePath, ImageBuildOutcome* refusal) {
  std::optional<win::NameLock> held;
  try {
    held = win::NameLock::TryHold(imagePath);
  } catch (const std::exception& e) {
    ImageBuildOutcome failed = Trap(e);
    if (refusal) *refusal = failed;
    return std::nullopt;
  }
  if (!held) {
    vb::MsgBox(imagePath + kImageBusy, vb::vbExclamation, "Message");
    JobAbortFlag = -1;
    if (refusal) *refusal = ImageBuildOutcome::Busy;
  }
  return held;
}

ImageBuildOutcome BuildImageFromFolder(const std::string& imagePath) {
  if (buildRunning) return ImageBuildOutcome::Busy;
  ImageBuildOutcome refusal{};
  std::optional<win::NameLock> held = HoldImageName(imagePath, &refusal);
  if (!held) return refusal;
  RunningBuild running;
  ImageBuildOutcome outcome;
  try {
    outcome = RunBuild(imagePath);
  } catch (const std::exception& e) {
    Main_Menu().processing_stop = vbTrue;
    StopProgressDisplay();
    // A failed build is no longer one in progress.
    if (Main_Menu().IsLoaded()) Main_Menu().StatusBar1()->SetSimpleText("");
    outcome = Trap(e);
  }
  // The countdown ends with the build: no estimate stays on the main window.
  Stages().SetRemainingTime(" ");
  return outcome;
}

ImageBuildOutcome CreateDiscImage() {
  if (buildRunning) return ImageBuildOutcome::Busy;
  // An ending station starts no build: the old image would go for nothing.
  if (vb::TerminationRequested()) return ImageBuildOutcome::Stopped;
  // Another station building the same image keeps it from the start: its old
  // image is not deleted under it.
  std::optional<win::NameLock> held;
  try {
    ImageFileName = DiscImagePath(ImageFileName, DVD_KEL_main_state().Directory_Encoding_vob_files);
    Main_Menu().Save_UDF_File_Name = ImageFileName;
    ImageBuildOutcome refusal{};
    held = HoldImageName(ImageFileName, &refusal);
    if (!held) return refusal;
    // An old image of that name goes at once, without a question.
    if (win::FileExists(ImageFileName)) win::DeleteFileA(ImageFileName);
  } catch (const std::exception& e) {
    return Trap(e);
  }

  int32_t need = 500 + 1000 * static_cast<int32_t>(VobFileCount);
  if (!(need < Set_work_directory_state().Check_Disk_free_space)) {
    vb::MsgBox("You don't have enough disk space to create a DVD Image file!", vb::vbOKOnly);
    Stages().SetStageStatus(StageReport::DiscImage, "Stopped");
    DVD_KEL_mainState& main = DVD_KEL_main_state();
    main.Stop_processing_flag = vbTrue;
    main.Freeze_exit = vbFalse;
    return ImageBuildOutcome::NoSpace;
  }
  return BuildImageFromFolder(ImageFileName);
}
