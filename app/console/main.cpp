// Entry of the station.
#include <QApplication>
#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/About.h"
#include "console/DVD_KEL_main.h"
#include "console/automation.h"
#include "console/encoder_start.h"
#include "console/shutdown.h"
#include "console/startup_dialogs.h"
#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

namespace {

constexpr const char* kUnattended = "to run it unattended, start it with QT_QPA_PLATFORM=offscreen";

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The toolkit aborts when it finds no display; say so first, in one line.
bool DisplayMissing() {
  const std::string platform = Set("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (platform.rfind("xcb", 0) == 0) return !Set("DISPLAY");
  if (platform.rfind("wayland", 0) == 0) return !Set("WAYLAND_DISPLAY");
  return platform.empty() && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY");
}

// While the application starts, the toolkit's own start-up messages are held
// back: a display that cannot be opened ends the program with one line, not
// with the toolkit's advice and an abort.
QStringList g_startMessages;
void HoldStartMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "strell-dvd: cannot open the display %s; %s\n",
                 Set("DISPLAY") ? std::getenv("DISPLAY") : "", kUnattended);
    std::fflush(stderr);
    std::_Exit(1);
  }
  g_startMessages << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (DisplayMissing()) {
    std::fprintf(stderr, "strell-dvd: there is no display to show its windows on; %s\n", kUnattended);
    return 1;
  }
  QtMessageHandler previous = qInstallMessageHandler(HoldStartMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  for (const QString& m : g_startMessages) std::fprintf(stderr, "%s\n", qPrintable(m));
  // The program ends through its own shutdown, not when a dialog closes last.
  app.setQuitOnLastWindowClosed(false);
  app.setWindowIcon(StationIcon());
  vb::UseStationFont();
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
