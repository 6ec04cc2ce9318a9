// WriteTitleSet: the job checks and the scan (the intake's phases), then the
// whole of VTS_01_0.IFO assembled in memory and written with its backup.
#include "ifo/title_set_writer.h"

#include <algorithm>
#include <cmath>

#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/ifo_writers.h"
#include "ifo/job_output.h"
#include "ifo/intake.h"
#include "platform/vb_error.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

// Turns what the navigation scan leaves behind into the title set's navigation file. The scan's
// module variables and VOB_SAD.ifo are gathered with the form settings into one TitleSetData,
// which the image builder combines with template files from the MENU_VOB folder. Checks, scan,
// gathering and build therefore have to run in that order. A failed check, scan or build sets
// JobAbortFlag and returns false, while a refused run returns before it touches the job's state.
int64_t MenuVobLength = 0;

namespace {

// One flag for the whole process, so the title set and video manager writers also exclude each
// other.
bool writerRunning = false;

int64_t WholeNumber(double v) { return static_cast<int64_t>(std::llround(v)); }

}  // namespace

// refused_ takes the old value before the body sets the flag, so only the outermost run sees
// false.
IfoWriterRun::IfoWriterRun() : refused_(writerRunning) { writerRunning = true; }
IfoWriterRun::~IfoWriterRun() {
  // A refused run must leave the flag set, because the run that set it is still working.
  if (!refused_) writerRunning = false;
}

std::string LogoSlotFolder() {
  double n = Logo_choice_state().Logo_sample_flag;
  // A fractional value such as 2.5 equals no k and falls through to the error.
  for (int k = 1; k <= 10; ++k)
    if (n == k) return win::AppPath() + "\\MENU_VOB\\Sample" + std::to_string(k);
  throw vb::RuntimeError(vb::ErrFileNotFound, "no logo slot is chosen");
}

TitleSetData TitleSetDataFromJob() {
  TitleSetData d;
  d.menu = DVD_KEL_main_state().DVD_Menu_activity != vbFalse;
  d.loop = IFO_main().end_display_flag != vbFalse;
  d.cells = WholeNumber(CellIdCount);
  d.vobIds = WholeNumber(VobIdCount);
  d.videoAttr = VideoAttrCode;
  d.pictureSize = PictureSizeCode;
  d.audioCoding = AudioCodingCode;
  d.audioFormat = AudioFormatCode;
  // Bounds the copy loop to 0..kMaxCells, while d.cells keeps the count as scanned.
  int64_t kept = std::min<int64_t>(std::max<int64_t>(d.cells, 0), kMaxCells);
  // The extra element keeps the 1-based cell numbers: 3 cells give size 4, with element 0 unused.
  d.cell.resize(static_cast<size_t>(kept + 1));
  for (int64_t k = 1; k <= kept; ++k) {
    TitleCell& c = d.cell[static_cast<size_t>(k)];
    c.hours = CellHours[k];
    c.minutes = CellMinutes[k];
    c.seconds = CellSeconds[k];
    c.frames = CellFrames[k];
    c.firstVobuSector = CellFirstVobuSector[k];
    c.lastVobuSector = CellLastVobuSector[k];
    c.lastSector = CellLastSector[k];
    c.vobuCount = CellVobuCount[k];
  }
  d.vobuSectorList = win::ReadWholeFile(IFO_main().Combo2()->Text() + "VOB_SAD.ifo");
  return d;
}

bool WriteTitleSet() {
  IfoWriterRun run;
  if (run.Refused()) return false;
  ForgetJobOutput();
  try {
    if (!CheckTitleSetJob()) {
      JobAbortFlag = vbTrue;
      return false;
    }
    const bool scanned = ScanNavigationPacks();
    // Noted before the result is tested, so a failed scan's file is taken back too.
    NoteJobOutput(IFO_main().Combo2()->Text() + "VOB_SAD.ifo");  // the scan's scratch file
    if (!scanned) {
      RemoveJobOutput();
      JobAbortFlag = vbTrue;
      return false;
    }
    TitleSetData d = TitleSetDataFromJob();
    TitleSetTemplates t;
    std::string menuFolder = win::AppPath() + "\\MENU_VOB";
    if (d.menu) t.vtsmPgc = win::ReadWholeFile(LogoSlotFolder() + "\\VTSM_PGC.IFO");
    t.timeMap = win::ReadWholeFile(menuFolder + "\\VTS_TMAPT.ifo");
    if (d.menu) t.vtsmVobu = win::ReadWholeFile(LogoSlotFolder() + "\\VTSM_VOBU.IFO");

    if (d.menu) MenuVobLength = win::FileLen(LogoSlotFolder() + "\\VTS_01_0.VOB");
    int64_t vobBytes = 0;
    for (int i = 1; i <= VobFileCount; ++i)
      vobBytes += win::FileLen(IFO_main().VOB_Directory + "\\" + VobFileNames[i]);
    if (d.menu) vobBytes += MenuVobLength;

    NavImage image = BuildTitleSetImage(d, t, d.menu ? MenuVobLength : 0, vobBytes);
    // Still bytes here; CheckOutputDiskSpace later converts it to blocks.
    CopyByteTotal = vobBytes;
    FileLength = static_cast<int64_t>(image.size());
    std::string out = IFO_main().Combo2()->Text();
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
      win::WriteFileAtomic(out + name, image.data(), image.size());
      // Noted after each write, so a failing backup also takes back the IFO.
      NoteJobOutput(out + name);
    }
    return true;
  } catch (const std::exception& e) {
    NoteTrapCause("title set writer", e);
    RemoveJobOutput();
    vb::MsgBox("There are errors during processing, Please see help menu.", vb::vbExclamation, "Message");
    JobAbortFlag = vbTrue;
    return false;
  }
}
