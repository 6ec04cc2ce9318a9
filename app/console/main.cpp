// Entry of the station.
#include <QApplication>
#include <cstdio>

#include "console/About.h"
#include "console/DVD_KEL_main.h"
#include "console/automation.h"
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
  if (vb::PrevInstance()) {
    vb::MsgBox("Strell-DVD has been run!!!", vb::vbExclamation, "Message");
    return 0;
  }
  vb::InstallTerminationHandler();
  // Before the main window loads, so that no box of its load waits unattended.
  StartAutomation();
  try {
    DVD_KEL_main().Show();
  } catch (const std::exception& e) {
    // The load has said what failed; the station does not start.
    std::fprintf(stderr, "strell-dvd: %s\n", e.what());
    return 1;
  }
  int code = app.exec();
  if (vb::TerminationRequested()) {
    // Whatever ran has returned and cleaned up: now the end that Exit takes.
    DVD_KEL_main().Freeze_exit = vbFalse;
    DVD_KEL_main().Unload();
  }
  return code;
}
