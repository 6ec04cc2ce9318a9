// Connects what the lower layers reach through common/ to the forms that own
// it. Runs at start-up, before main() and every test: the console library is
// linked whole, so this file is always part of the program.
#include "common/job_form_state.h"
#include "common/production_console.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/stage_report.h"
#include "console/DVD_KEL_main.h"
#include "console/Logic_drives.h"
#include "console/Set_work_directory.h"
#include "console/job_driver.h"
#include "console/production_console.h"
#include "console/settings_files.h"
#include "ifo/IFO_main.h"
#include "platform/vb_msgbox.h"
#include "ifo/copy_form.h"
#include "settings/Advanced_table.h"
#include "settings/Logo_choice.h"

namespace {

template <class T, class Form, Form& (*instance)()>
T& Part() { return instance(); }

const bool kConnected = [] {
  Link<DVD_KEL_mainState>::Connect(Part<DVD_KEL_mainState, DVD_KEL_mainForm, DVD_KEL_main>);
  Link<StageReport>::Connect(Part<StageReport, DVD_KEL_mainForm, DVD_KEL_main>);
  Link<Set_work_directoryState>::Connect(Part<Set_work_directoryState, Set_work_directoryForm, Set_work_directory>);
  Link<VirtualDriveMapping>::Connect(Part<VirtualDriveMapping, Logic_drivesForm, Logic_drives>);
  Link<DroppedJobRunner>::Connect(Part<DroppedJobRunner, JobDriver, Job_driver>);
  Link<JobFormOutput>::Connect(Part<JobFormOutput, IFO_mainForm, IFO_main>);
  Link<Advanced_tableState>::Connect(Part<Advanced_tableState, Advanced_tableForm, Advanced_table>);
  Link<Logo_choiceState>::Connect(Part<Logo_choiceState, Logo_choiceForm, Logo_choice>);
  Link<LogoSlotCaptions>::Connect(Part<LogoSlotCaptions, Logo_choiceForm, Logo_choice>);
  Link<LogoSlotCopy>::Connect(Part<LogoSlotCopy, copy_formForm, copy_form>);
  Link<MainWindowControls>::Connect(Part<MainWindowControls, DVD_KEL_mainForm, DVD_KEL_main>);
  Link<ProductionConsole>::Connect(Main_window_production);
  return true;
}();

// A file dialog whose folder is missing opens on the work folder's drive:
// the main window's folder, else the one chosen or kept at start-up.
const bool kFileDialogFolder = [] {
  vb::SetFileDialogWorkFolder([]() -> std::string {
    if (!DVD_KEL_main().Directory_Encoding_vob_files.empty()) return DVD_KEL_main().Directory_Encoding_vob_files;
    if (!work_directory().work_directory.empty()) return work_directory().work_directory;
    try {
      return ReadSessionParameters(1).work_directory;
    } catch (const std::exception&) {
      return {};
    }
  });
  return true;
}();

}  // namespace
