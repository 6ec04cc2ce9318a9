// Entry of the station.
#include <QApplication>

#include "console/DVD_KEL_main.h"
#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vb::SetAppTitle("Strell-DVD 1.04");
  win::InitProgramFolder();
  if (argc > 1) vb::SetCommandLine(argv[1]);
  DVD_KEL_main().Show();
  return app.exec();
}
