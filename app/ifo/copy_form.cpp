/*
 * Copies files through the shell, for two tasks that share one helper which returns false on a
 * failed or cancelled copy. The title copy walks the VOB list in order and stops at the first
 * false. The logo copy searches ten folders for a free slot first. Both read their names from
 * shared state, which must be filled before the call.
 */
#include "ifo/copy_form.h"

#include "common/settings_state.h"
#include "common/shared_state.h"
#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/job_output.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "platform/win_shell.h"

namespace {

// One file through the shell copy; false (after its messages) when the shell
// failed or the operator cancelled.
bool ShellCopy(QWidget* owner, const std::string& from, const std::string& to) {
  win::SHFILEOPSTRUCTA op;
  op.hwnd = owner;
  op.wFunc = win::FO_COPY;
  op.pFrom = from;
  op.pTo = to;
  op.fFlags = win::FOF_SIMPLEPROGRESS | win::FOF_FILESONLY;
  if (win::SHFileOperationA(op) == 0) return true;
  vb::MsgBox("Operation is cancelled ! ", vb::vbExclamation, "Message");
  if (op.fAnyOperationsAborted) vb::MsgBox("Operation Failed", vb::vbOKOnly);
  return false;
}

}  // namespace

void copy_formForm::Build(QWidget* w) {
  w->setWindowTitle("Form1");
  Label1_ = new vb::Label("Label1", " This is a form for copy processing !!!", w);
}

bool copy_formForm::copy_processing() {
  std::string out = IFO_main().Combo2()->Text();
  for (int i = 1; i <= VobFileCount; ++i) {
    std::string from = IFO_main().VOB_Directory + "\\" + VobFileNames[i];
    // The number comes from the list position, not the source name: entry 3 becomes VTS_01_3.VOB.
    std::string to = out + "VTS_01_" + std::to_string(i) + ".VOB";
    if (!ShellCopy(Window(), from, to)) return false;
    // Reached only after a successful copy, so a file whose copy failed is not noted, while
    // earlier ones stay noted.
    NoteJobOutput(to);
  }
  return true;
}

void copy_formForm::logo_file_copy_processing() {
  try {
    // Cleared first so that a full result from an earlier call does not linger.
    LogoSlotsFull = vbFalse;
    int slot = 0;
    // If Sample1 and Sample2 hold the file, n = 3 sets slot to 3 and ends the loop; 0 afterwards
    // means all ten are taken.
    for (int n = 1; n <= 10 && slot == 0; ++n) {
      std::string target = win::AppPath() + "\\MENU_VOB\\Sample" + std::to_string(n) + "\\" + LogoFileName;
      if (!win::FileExists(target)) slot = n;
    }
    if (slot == 0) {
      LogoSlotsFull = vbTrue;
      return;
    }
    std::string caption = win::FileNamePart(LogoSourceFolder);
    Logo_slot_captions().SetSlotCaption(slot, caption);
    LogoSlotCaption[slot] = caption;
    std::string folder = win::AppPath() + "\\MENU_VOB\\Sample" + std::to_string(slot);
    win::MakeDirs(folder);  // a slot folder removed by hand is made again
    ShellCopy(Window(), LogoSourceFolder + "\\" + LogoFileName, folder + "\\" + LogoFileName);
  } catch (const std::exception& e) {
    NoteTrapCause("logo slot copy", e);
    vb::MsgBox("There are system errors, please check your system!!!", vb::vbExclamation, "Message");
  }
}
