// HvVencCtrl: the encoder control program. Started from the encoder software's
// folder ("HvVencCtrl /BATCH /ENCDLG-OFF"); its server is named after that
// folder, so stations and tests side by side each talk to their own.
#include <sys/prctl.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "platform/hvvencctrl/encoder_control.h"

int main(int argc, char** argv) {
  // The program lives as long as the station that started it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  QCoreApplication app(argc, argv);
  // The folder it was started from, as named (a link to the build stays a
  // link), else the folder of the executable.
  std::string folder = QCoreApplication::applicationDirPath().toStdString();
  const std::string arg0 = argc > 0 ? argv[0] : "";
  if (arg0.find('/') != std::string::npos)
    folder = std::filesystem::absolute(std::filesystem::path(arg0)).parent_path().string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a != "/BATCH" && a != "/ENCDLG-OFF") std::fprintf(stderr, "HvVencCtrl: unknown option %s\n", a.c_str());
  }
  EncoderControl control(folder, LoadEncoderSettings(folder));
  std::string error;
  if (!control.Start(&error)) {
    std::fprintf(stderr, "HvVencCtrl: cannot serve HvVencCtrl|MainControl: %s\n", error.c_str());
    return 2;
  }
  return app.exec();
}
