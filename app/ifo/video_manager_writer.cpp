// WriteVideoManager: VIDEO_TS.IFO assembled in memory from the scan's counts,
// the title set's attributes and the MenuTemplateSet, written with its backup,
// then the placement of the VOB files, all under one trap.
#include "formats/video_manager_regions.h"

#include "common/shared_state.h"
#include "common/main_window_state.h"
#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/ifo_writers.h"
#include "ifo/job_output.h"
#include "ifo/title_set_writer.h"
#include "ifo/vob_placement.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

#include <cmath>

bool WriteVideoManager() {
  IfoWriterRun run;
  if (run.Refused()) return false;
  try {
    const std::string out = IFO_main().Combo2()->Text();
    const std::string menuFolder = win::AppPath() + "\\MENU_VOB";
    VideoManagerData d;
    d.menu = DVD_KEL_main_state().DVD_Menu_activity != vbFalse;
    d.vobIds = static_cast<int64_t>(std::llround(VobIdCount));
    d.cells = static_cast<int64_t>(std::llround(CellIdCount));

    VideoManagerTemplates t;
    t.vmgmPgc = win::ReadWholeFile(menuFolder + (d.menu ? "\\VMGM_PGC.ifo" : "\\VMGM_PGC3.ifo"));
    if (d.menu) t.vmgmVobu = win::ReadWholeFile(menuFolder + "\\VMGM_VOBU.ifo");
    if (d.menu) d.menuVobLength = win::FileLen(menuFolder + "\\VIDEO_TS.VOB");

    win::File vts = win::File::OpenRead(out + "vts_01_0.ifo");
    d.vtsAttributes.resize(768);
    d.vtsAttributes.resize(vts.ReadAt(0x100, d.vtsAttributes.data(), d.vtsAttributes.size()));
    vts.Close();

    NavImage image = BuildVideoManagerImage(d, t);
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
      win::WriteFileAtomic(out + name, image.data(), image.size());
      NoteJobOutput(out + name);
    }

    // Navigation files without their VOBs are no DVD: a placement that fails
    // takes back what this job made.
    if (PlaceVobFiles()) return true;
    RemoveJobOutput();
    return false;
  } catch (const std::exception& e) {
    NoteTrapCause("video manager writer", e);
    RemoveJobOutput();
    vb::MsgBox("There are system errors, please check your system!!!", vb::vbExclamation, "Message");
    JobAbortFlag = vbTrue;
    return false;
  }
}
