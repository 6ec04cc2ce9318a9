#include "platform/vb_app.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/win_paths.h"

namespace vb {
namespace {
std::string g_command;
void (*g_endHook)(int) = nullptr;
int g_lockFd = -1;
std::optional<bool> g_prev;
int g_signalPipe[2] = {-1, -1};
bool g_terminate = false;

void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

bool IsDrivePath(const std::string& s) {
  return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}
}  // namespace

void SetCommandLine(const std::string& argText) {
  std::string t;
  for (char c : argText)
    if (c != '"') t += c;
  size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  // The program works on drive paths; a path typed on this host gets one.
  if (!t.empty() && !IsDrivePath(t)) t = win::FromHost(t);
  g_command = t;
}

const std::string& CommandLine() { return g_command; }

bool PrevInstance() {
  if (g_prev) return *g_prev;
  // An advisory lock on a file of the program folder: the kernel drops it
  // when the holder ends, however it ends, so a crash leaves no stale lock.
  std::string path = win::AppHostPath() + "/.instance.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    g_prev = false;  // no lock to take: do not keep the operator out
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    g_prev = true;
    return true;
  }
  g_lockFd = fd;
  g_prev = false;
  return false;
}

void ResetInstanceLockForTests() {
  if (g_lockFd >= 0) ::close(g_lockFd);
  g_lockFd = -1;
  g_prev.reset();
}

// Debian's fonts-wine ships the classic 8-point dialog sans as a scalable font
// with the old metrics (13-pixel line, 11-pixel ascent).
constexpr const char* kStationFontFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
constexpr const char* kStationFontFamily = "MS Sans Serif";
constexpr int kStationFontPoints = 8;

bool UseStationFont() {
  static int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kStationFontFile));
  if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "strell-dvd: font %s is missing; texts may not fit\n", kStationFontFile);
    told = true;
    return false;
  }
  QFont f(QFontDatabase::applicationFontFamilies(id).front(), kStationFontPoints);
  QApplication::setFont(f);
  return true;
}

const char* StationFontFamily() { return kStationFontFamily; }

QFont BoldFont(double points) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setBold(true);
  f.setPointSizeF(points);
  return f;
}

QString BoldTextStyleSheet() {
  const QString family = BoldFont(kStationFontPoints).family();
  return QStringLiteral("h1, h2, h3, h4, h5, h6, b, strong, th { font-family: \"%1\"; font-weight: bold; }")
      .arg(family);
}

void InstallTerminationHandler() {
  if (g_signalPipe[0] >= 0 || !QCoreApplication::instance()) return;
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buf[16];
    while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
    }
    if (!g_terminate) std::fprintf(stderr, "strell-dvd: ending on a termination signal\n");
    g_terminate = true;
    QCoreApplication::exit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

bool TerminationRequested() { return g_terminate; }

void SetTerminationRequestedForTests(bool requested) { g_terminate = requested; }

void EndProcess(int code) {
  // The station is over now: a new start must not meet this one's lock while
  // the kernel still tears the process down.
  if (g_lockFd >= 0) ::close(g_lockFd);
  g_lockFd = -1;
  if (g_endHook) g_endHook(code);  // a test's hook throws and never returns here
  std::fflush(nullptr);
  std::_Exit(code);
}

void SetEndProcessHookForTests(void (*hook)(int)) { g_endHook = hook; }

}  // namespace vb
