#include "ifo/vob_placement.h"

#include <QThread>
#include <cctype>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "common/main_window_state.h"
#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/copy_form.h"
#include "ifo/ifo_state.h"
#include "ifo/job_output.h"
#include "ifo/title_set_writer.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_dll.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

int32_t FreeBlocks = 0;
Flag FitsOnDisk = vbFalse;

namespace {

constexpr int kRenameInPlace = 3;
constexpr int kCopySet = 2;

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string InputPath(int i) { return IFO_main().VOB_Directory + "\\" + VobFileNames[i]; }

bool IsInputFile(const std::string& path) {
  for (int i = 1; i <= VobFileCount; ++i)
    if (win::SameFile(path, InputPath(i))) return true;
  return false;
}

// A stale menu VOB of the no-menu variant is deleted only when the folder holds
// exactly that name.
bool StaleMenuVobToDelete(const std::string& out, const std::string& name) {
  auto stored = win::FindStoredName(out + name);
  return stored && win::FileNamePart(*stored) == name && win::FileExists(*stored);
}

void Refuse(const std::string& text) {
  vb::MsgBox(text, vb::vbExclamation, "Message");
  JobAbortFlag = vbTrue;
}

// Lets the progress animation finish; false when a cancel arrives meanwhile.
bool WaitForProgressEnd() {
  IFO_mainForm& job = IFO_main();
  while (true) {
    job.Timer1()->SetEnabled(true);
    vb::DoEvents();
    if (CancelFlag == vbTrue) {
      job.Timer1()->SetEnabled(false);
      job.Timer2()->SetEnabled(false);
      JobAbortFlag = vbTrue;
      return false;
    }
    if (job.processing_vob_ready != vbFalse) return true;
    // Without a running animation nothing would ever end the wait.
    if (!job.Timer2()->Enabled()) return true;
    QThread::msleep(1);
  }
}

void CopyWholeFile(const std::string& from, const std::string& to) {
  std::vector<uint8_t> bytes = win::ReadWholeFile(from);
  win::WriteFileAtomic(to, bytes.data(), bytes.size());
  NoteJobOutput(to);
}

}  // namespace

void CheckOutputDiskSpace() {
  try {
    CopyByteTotal = (CopyByteTotal + kSector - 1) / kSector;
    // Measured where the copies go: a folder may lie on a disk mounted below its drive's root.
    std::string folder = IFO_main().Combo2()->Text();
    auto freeBlocks = win::Bind<int32_t(const char*)>("DiskTool", "_Dt_GetNumOfLBOnDisk@4");
    FreeBlocks = freeBlocks(folder.c_str());
    FitsOnDisk = CopyByteTotal < FreeBlocks ? vbTrue : vbFalse;
  } catch (const std::exception& e) {
    NoteTrapCause("VOB placement", e);
    vb::MsgBox("There are system errors, please check your system!!!", vb::vbExclamation, "Message");
  }
}

bool PlaceVobFiles() {
  IFO_mainForm& job = IFO_main();
  const std::string out = job.Combo2()->Text();
  const bool menu = DVD_KEL_main_state().DVD_Menu_activity != vbFalse;

  win::TryDeleteFile(out + "VOB_SAD.ifo");
  job.processing_stop = vbTrue;
  if (!WaitForProgressEnd()) return false;

  // The set is renamed in place when the output folder is the input's own folder.
  std::string input = job.Combo1()->Text();
  auto storedInput = win::FindStoredName(input);
  std::string inputFolder = win::FolderPart(storedInput ? *storedInput : input) + "\\";
  const int mode = SameText(out, inputFolder) ? kRenameInPlace : static_cast<int>(job.Copy_vob_keeper);

  // Every target is checked before anything is touched, so a refusal leaves
  // the input set and the output folder as they were.
  std::string menuVobs[2] = {"VIDEO_TS.VOB", "VTS_01_0.VOB"};
  std::string menuSources[2];
  if (menu) {
    menuSources[0] = win::AppPath() + "\\MENU_VOB\\VIDEO_TS.VOB";
    menuSources[1] = LogoSlotFolder() + "\\VTS_01_0.VOB";
    for (auto& src : menuSources) win::FileLen(src);  // a missing menu VOB ends in the trap
  }
  for (auto& name : menuVobs) {
    bool touched = menu ? win::FileExists(out + name) : StaleMenuVobToDelete(out, name);
    if (touched && IsInputFile(out + name)) {
      Refuse(name + " in the output directory is one of your VOB files, it can not be replaced !!!");
      return false;
    }
  }
  if (mode == kRenameInPlace || mode == kCopySet) {
    for (int i = 1; i <= VobFileCount; ++i) {
      std::string name = "VTS_01_" + std::to_string(i) + ".VOB";
      std::string target = (mode == kRenameInPlace ? job.VOB_Directory + "\\" : out) + name;
      if (!win::FileExists(target)) continue;
      if (mode == kRenameInPlace && win::SameFile(target, InputPath(i))) continue;  // keeps its name
      Refuse(name + " already exists in the output directory, please remove it or choose another "
                    "output directory !!!");
      return false;
    }
  }
  if (mode == kCopySet) {
    CheckOutputDiskSpace();
    if (FitsOnDisk != vbTrue) {
      Refuse("Disk space is not enough !!!");
      return false;
    }
  }

  if (menu) {
    CopyWholeFile(menuSources[0], out + "VIDEO_TS.VOB");
    CopyWholeFile(menuSources[1], out + "VTS_01_0.VOB");
  } else {
    for (auto& name : menuVobs)
      if (StaleMenuVobToDelete(out, name)) win::DeleteFileA(out + name);
  }

  bool placed = true;
  if (mode == kRenameInPlace) {
    job.Copy_vob = kRenameInPlace;
    for (int i = 1; i <= VobFileCount; ++i) {
      std::string target = job.VOB_Directory + "\\VTS_01_" + std::to_string(i) + ".VOB";
      if (!win::SameFile(target, InputPath(i))) win::RenameFile(InputPath(i), target);
    }
    job.Copy_vob = kCopySet;
  } else {
    job.Copy_vob = job.Copy_vob_keeper;
    // A failed copy fails the job, but the typing marks are cleared all the same.
    if (mode == kCopySet && !copy_form().copy_processing()) {
      placed = false;
      JobAbortFlag = vbTrue;
    }
  }

  job.key_pressing_flay1 = vbFalse;
  job.key_press_Entry = vbFalse;
  job.key_pressing_flay2 = vbFalse;
  return placed;
}
