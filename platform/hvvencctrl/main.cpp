// HvVencCtrl: the encoder control program. Started from the encoder software's
// folder ("HvVencCtrl /BATCH /ENCDLG-OFF"); its server is named after that
// folder, so stations and tests side by side each talk to their own.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "platform/hvvencctrl/encoder_control.h"

namespace {

int g_termPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_termPipe[1], &byte, 1);
}

}  // namespace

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
  // A termination request (the station's end of a program that does not
  // answer, or the station's own end) completes the recording first.
  if (::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, [&control] { control.Terminate(); });
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
  }
  return app.exec();
}
