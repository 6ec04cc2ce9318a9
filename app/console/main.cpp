// Entry of the station.
#include <QApplication>
#include <cstdio>

#include "console/About.h"
#include "console/DVD_KEL_main.h"
#include "console/automation.h"
#include "console/encoder_start.h"
#include "console/shutdown.h"
#include "console/startup_dialogs.h"
#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The program ends through its own shutdown, not when a dialog closes last.
  app.setQuitOnLastWindowClosed(false);
  app.setWindowIcon(StationIcon());
  vb::SetAppTitle("Strell-DVD 1.04");
  try {
    win::InitProgramFolder();
    if (argc > 1) vb::SetCommandLine(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: %s\n", e.what());
    return 1;
  }
  DVD_KEL_main().StartEncoder = StartEncoderAndLinks;
  DVD_KEL_main().OnShutdown = ShutDownMainWindow;
  vb::InstallTerminationHandler();
  // Unattended steps begin with the first window.
  StartAutomation();
  DVD_copy_right().Show();
  int code = app.exec();
  if (vb::TerminationRequested() && DVD_KEL_main().IsLoaded()) {
    // Whatever ran has returned and cleaned up: now the end that Exit takes.
    DVD_KEL_main().Freeze_exit = vbFalse;
    DVD_KEL_main().Command1()->setEnabled(true);
    DVD_KEL_main().Unload();
  }
  return code;
}
