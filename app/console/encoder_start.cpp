#include "console/encoder_start.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "common/encoder_console.h"
#include "common/traps.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "ifo/IFO_main.h"
#include "platform/dde_link.h"
#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "settings/Advanced_table.h"
#include "settings/encoding_stage.h"
#include "settings/reg.h"

const char* const BoardModelNames[10] = {
    "KQ-200",    "KQ-200 Pro", "KQ-250", "KQ-300", "KQ-300 Pro",
    "KQ-300 DV", "KQ-310",     "KQ-320", "KQ-350", "KQ-350 Pro",
};

namespace {

const char* kApplication = "HvVencCtrl";
const char* kTopic = "HvVencCtrl|MainControl";
// Real time a started program has to become ready for input.
constexpr int kReadyLimitMs = 30000;
// Real time a program told to end has to complete its file before it is killed.
constexpr int kEndLimitMs = 10000;

QProcess* g_program = nullptr;

struct CommandLine {
  std::string program;
  QStringList arguments;
};

// "X:\folder\HvVencCtrl.exe /BATCH /ENCDLG-OFF": the program up to its ".exe",
// then the options split at blanks; no shell ever reads the line.
CommandLine Split(const std::string& line) {
  CommandLine c;
  std::string lower = line;
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  const size_t exe = lower.find(".exe");
  const size_t end = exe == std::string::npos ? line.find(' ') : exe + 4;
  c.program = line.substr(0, end);
  if (end < line.size())
    for (const QString& a : QString::fromStdString(line.substr(end)).split(' ', Qt::SkipEmptyParts)) c.arguments << a;
  return c;
}

// Shell: starts the program in its own folder, with the station's clock, and
// returns its process id. A program built without ".exe" is found too.
double Shell(const std::string& line) {
  const CommandLine c = Split(line);
  std::string program = c.program;
  if (!win::FileExists(program) && program.size() > 4 && win::FileExists(program.substr(0, program.size() - 4)))
    program.resize(program.size() - 4);
  const std::optional<std::string> host = win::TryToHost(program);
  if (!host || !win::FileExists(program) || !QFileInfo(QString::fromStdString(*host)).isExecutable())
    throw vb::RuntimeError(vb::ErrFileNotFound, "File not found: " + c.program);
  auto* p = new QProcess(QCoreApplication::instance());
  p->setProgram(QString::fromStdString(*host));  // as named: the program knows its folder from it
  p->setArguments(c.arguments);
  const std::string folder = std::filesystem::path(*host).parent_path().string();
  p->setWorkingDirectory(QString::fromStdString(folder));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("STRELL_TIME_SCALE", QString::number(vb::TimeScale(), 'g', 17));
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedChannels);
  // A group of its own: the interrupt key of the station's terminal reaches
  // the station, which stops a recording in order, not the program itself.
  p->setChildProcessModifier([] { ::setpgid(0, 0); });
  p->start();
  if (!p->waitForStarted(10000)) {
    const std::string why = p->errorString().toStdString();
    delete p;
    throw vb::RuntimeError(vb::ErrFileNotFound, "cannot start " + c.program + ": " + why);
  }
  if (g_program && g_program->state() == QProcess::NotRunning) g_program->deleteLater();
  g_program = p;
  dde::SetApplicationFolder(kApplication, folder);
  return double(p->processId());
}

std::string ProgramCommandLine() {
  return ReadRegistryValue(win::HKEY_LOCAL_MACHINE, kEncoderSoftwareKey, kEncoderSoftwareValue) +
         "\\HvVencCtrl.exe /BATCH /ENCDLG-OFF";
}

// Starts the program and waits until it is ready: its link accepts, it ended,
// or it never got ready in time.
void StartProgram(const std::string& line) {
  vb::DoEvents();
  DVD_KEL_main().mShell = Shell(line);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    vb::DoEvents();
    if (EncoderProgramIdle(100)) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kReadyLimitMs)) {
      std::fprintf(stderr, "strell-dvd: the encoder program did not get ready\n");
      break;
    }
  }
  if (!EncoderProgramRunning()) std::fprintf(stderr, "strell-dvd: the encoder program has ended\n");
}

void LinkStateItem(vb::Label* label, const char* item) {
  dde::Link& link = dde::Link::Of(label);
  link.SetMode(dde::vbLinkNone);
  link.SetTopic(kTopic);
  link.SetItem(item);
  link.SetMode(dde::vbLinkAutomatic);
}

bool RestartProgram() {
  EndEncoderProgram();
  try {
    StartProgram(ProgramCommandLine());
    LinkStateItem(DVD_KEL_main().Label1(), "CommandIF");
    LinkStateItem(DVD_KEL_main().Label13(), "ErrorMes");
    vb::DoEvents();
  } catch (const std::exception& e) {
    NoteTrapCause("restart of the encoder program", e);
    return false;
  }
  return EncoderProgramRunning() && dde::Link::Of(DVD_KEL_main().Label1()).IsOpen();
}

bool IsDigitText(const std::string& t) { return t.size() == 1 && t[0] >= '0' && t[0] <= '9'; }

bool EndsWithVideoTs(const std::string& folder) {
  const std::string tail = "\\VIDEO_TS\\";
  if (folder.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(folder[folder.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

// Runs one link step; from the links on a failing step is skipped.
template <class F>
void Skippable(const char* what, F f) {
  PassOverFailure(("encoder link, " + std::string(what)).c_str(), f);
}

// The main window's side of stage 1.
class MainWindowEncoder : public EncoderConsole {
public:
  std::string CommandIFText() override { return DVD_KEL_main().Label1()->Caption(); }
  std::string ErrorMesText() override { return DVD_KEL_main().Label13()->Caption(); }
  void SetErrorMesText(const std::string& t) override { DVD_KEL_main().Label13()->SetCaption(t); }
  void SendCommand(const std::string& command) override { dde::Link::Of(DVD_KEL_main().Label1()).Execute(command); }
  bool EncoderAvailable() override {
    return dde::Link::Of(DVD_KEL_main().Label1()).IsOpen() && (!g_program || EncoderProgramRunning());
  }
  bool RestartEncoder() override { return RestartProgram(); }
  bool EncoderBarEnabled() override { return DVD_KEL_main().Encoder_Bar()->Enabled(); }
  void SetEncoderBarEnabled(bool on) override { DVD_KEL_main().Encoder_Bar()->SetEnabled(on); }
  bool EncoderTimerEnabled() override { return DVD_KEL_main().Encoder_timer()->Enabled(); }
  void SetEncoderTimerEnabled(bool on) override { DVD_KEL_main().Encoder_timer()->SetEnabled(on); }
  void SetEncoderTimerInterval(int ms) override { DVD_KEL_main().Encoder_timer()->SetInterval(ms); }
  void SetMainButtonCaption(const std::string& c) override { DVD_KEL_main().Command1()->SetCaption(c); }
  void SetMainButtonEnabled(bool on) override { DVD_KEL_main().Command1()->setEnabled(on); }
  void SetStopEnabled(bool on) override { DVD_KEL_main().Command2()->setEnabled(on); }
  void Delay(int ms) override { DelayTimer(ms); }
  void DisableDelayTimer() override { DVD_KEL_main().Timer10()->SetEnabled(false); }
  void UpdateDiskFreeSpace() override { ::UpdateDiskFreeSpace(); }
  void LoadJobForm() override { IFO_main().Load(); }
  void DoEvents() override { vb::DoEvents(); }
  // Waits for the next event (a timer of the window ticks at least every
  // 20 ms while recording), so a polling loop does not spin.
  void WaitForEvents() override {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(20);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
};

MainWindowEncoder& Console() {
  static MainWindowEncoder c;
  return c;
}

// The console is linked whole, so this runs before main() and every test.
const bool kConnected = [] {
  Link<EncoderConsole>::Connect([]() -> EncoderConsole& { return Console(); });
  return true;
}();

}  // namespace

bool EncoderProgramRunning() { return g_program && g_program->state() != QProcess::NotRunning; }

bool EncoderProgramIdle(int ms) {
  if (!EncoderProgramRunning()) return true;
  return dde::ServerAccepts(kApplication, ms) || !EncoderProgramRunning();
}

void EndEncoderProgram() {
  if (!EncoderProgramRunning()) return;
  std::fprintf(stderr, "strell-dvd: ending the encoder program\n");
  g_program->terminate();
  const auto start = std::chrono::steady_clock::now();
  while (EncoderProgramRunning() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kEndLimitMs)) {
    vb::DoEvents();
    g_program->waitForFinished(20);
  }
  if (EncoderProgramRunning()) {
    std::fprintf(stderr, "strell-dvd: the encoder program did not end; killed\n");
    g_program->kill();
    g_program->waitForFinished(5000);
  }
}

void ForgetEncoderProgramForTests() {
  if (!g_program) return;
  if (g_program->state() != QProcess::NotRunning) {
    g_program->kill();
    g_program->waitForFinished(5000);
  }
  delete g_program;
  g_program = nullptr;
}

void StartEncoderAndLinks() {
  auto& m = DVD_KEL_main();
  // A program that ended, or one that never gets ready, ends the wait too, and
  // start-up goes on without it.
  StartProgram(ProgramCommandLine());
  DelayTimer(1000);
  // Recordings of earlier runs; only in a work folder of the usual form.
  if (EndsWithVideoTs(m.Directory_Encoding_vob_files)) ClearEarlierRecordings(m.Directory_Encoding_vob_files);
  dde::Link& product = dde::Link::Of(Advanced_table().Label11());
  product.SetMode(dde::vbLinkNone);
  product.SetTopic(kTopic);
  DelayTimer(1000);
  dde::Link& command = dde::Link::Of(m.Label1());
  if (command.Mode() != dde::vbLinkNone) command.SetMode(dde::vbLinkNone);
  DelayTimer(1000);
  product.SetItem("ProductID");

  Skippable("ProductID", [&] {
    product.SetMode(dde::vbLinkManual);
    vb::DoEvents();
    product.Request();
  });
  Skippable("board type", [&] {
    m.Encoder_board_type = Advanced_table().Label11()->Caption();
    if (IsDigitText(m.Encoder_board_type)) m.Encoder_board_type = BoardModelNames[m.Encoder_board_type[0] - '0'];
  });
  Skippable("CommandIF", [&] {
    command.SetTopic(kTopic);
    DelayTimer(1000);
    if (command.Mode() != dde::vbLinkNone) command.SetMode(dde::vbLinkNone);
    command.SetItem("CommandIF");
    DelayTimer(1000);
    command.SetItem("CommandIF");
    command.SetMode(dde::vbLinkAutomatic);
  });
  Skippable("ErrorMes", [&] {
    dde::Link& error = dde::Link::Of(m.Label13());
    error.SetMode(dde::vbLinkNone);
    error.SetTopic(kTopic);
    error.SetItem("ErrorMes");
    error.SetMode(dde::vbLinkAutomatic);
    vb::DoEvents();
  });
  m.Encoder_init_first = vbTrue;
  DelayTimer(10);
}
