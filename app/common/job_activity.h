// Whether a job runs or waits for the operator. The dialogs that stay open
// beside the main window ask this before they change anything a job reads.
#pragma once
#include <string>

#include "common/main_window_state.h"

// From the confirmation to the end of the job, the encoder's wait at "Start"
// included, closing the program is refused (Freeze_exit); the main button also
// holds a job while it reads "Start", or is disabled with any caption but
// "New job". The preview pause ("Record") and an armed copy session are no
// job under way: the operator may still change them.
inline bool JobUnderWay() {
  if (DVD_KEL_main_state().Freeze_exit != vbFalse) return true;
  MainWindowControls& w = Main_window_controls();
  const std::string caption = w.MainButtonCaption();
  return caption == "Start" || (caption != "New job" && !w.MainButtonEnabled());
}
