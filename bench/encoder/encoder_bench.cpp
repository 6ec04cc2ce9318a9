// The encoder program as stage 1 drives it:
//   1. at the normal clock (time scale 1) a recording of <seconds> (default
//      60): the program's processor time against the recording's wall time,
//      which must stay below 5 % of one core;
//   2. at the fastest clock the tests use (default 1000) a recording of
//      <set time> (default 00:10:00): the VOB set must pass the VOB intake.
//   encoder_bench [seconds] [scale] [set time]
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "bench_station.h"
#include "console/DVD_KEL_main.h"
#include "console/encoder_start.h"
#include "ifo/ifo_stage.h"
#include "platform/dde_link.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"
#include "settings/encoding_stage.h"

namespace fs = std::filesystem;

namespace {

// Two passes go through Record, one at time scale 1 and one at the chosen scale, and each has its
// own start and stop of the encoder program. Processor time comes from the kernel's counters for
// the process id held by the main window, read before and after the recording. The main window and
// the settings are shared by both passes, so Record resets the flags it relies on each time. A
// pass that misses its condition adds one failure, and any failure makes the exit code 1.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The program name stands in parentheses and may itself hold spaces or brackets, so the last one
  // is sought; the text two characters on starts at field 3.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoul(f);
    if (i == 15) stime = std::stoul(f);
  }
  // Both counters are in clock ticks: at 100 ticks a second, 150 user and 50 system ticks give 2.0
  // seconds.
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Hours do not wrap at 24; 3725 gives 01:02:05.
std::string Hms(long s) {
  char b[64];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

struct Run {
  StageOutcome outcome;
  double wall = 0, cpu = 0;
};

Run Record(const std::string& setTime) {
  auto& m = DVD_KEL_main();
  Advanced_table_state().Advanced_Set_time = setTime;
  m.Start_ready = vbFalse;
  m.Encoder_run_error = vbFalse;
  m.Encoding_time_stop = vbFalse;
  // This call runs with Start_ready false and must return Done before the second, timed call;
  // otherwise wall and cpu stay 0.
  Run r{RunEncodingStage()};
  if (r.outcome != StageOutcome::Done) return r;
  m.Start_ready = vbTrue;
  const pid_t pid = pid_t(m.mShell);
  // This baseline keeps processor time spent before the recording out of the result.
  const double cpu0 = CpuSeconds(pid);
  const auto t0 = std::chrono::steady_clock::now();
  r.outcome = RunEncodingStage();
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.cpu = CpuSeconds(pid) - cpu0;
  return r;
}

// An exception from the Exit request is swallowed; the wait ends after at most 500 turns, and the
// forget call follows either way.
void StopEncoder() {
  try {
    dde::Link::Of(DVD_KEL_main().Label1()).Execute("Exit");
  } catch (const std::exception&) {
  }
  for (int i = 0; i < 500 && EncoderProgramRunning(); ++i) vb::WaitWithEvents(10);
  ForgetEncoderProgramForTests();
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const long seconds = argc > 1 ? std::atol(argv[1]) : 60;
  const double scale = argc > 2 ? std::atof(argv[2]) : 1000;
  const std::string fastTime = argc > 3 ? argv[3] : "00:10:00";

  BenchStation station;
  MakeBenchStation(station, "encoder", STRELL_TEMPLATES_DIR);
  const std::string &tmp = station.tmp, &work = station.work, &workWin = station.workWin;
  vb::DialogScript& script = station.script;
  auto& m = DVD_KEL_main();
  m.Load();
  m.Test_disk()->SetEnabled(false);
  m.Directory_Encoding_vob_files = workWin;
  m.Encoding_vob_files = workWin + "DVD_kel.vob";
  m.Estimated_UDF_size = 1;
  m.DVD_Menu_activity = vbFalse;

  int failures = 0;
  vb::SetTimeScale(1);
  StartEncoderAndLinks();
  Run normal = Record(Hms(seconds));
  // Record returns wall 0 when its first call is not Done. The share is then 0, which is below the
  // limit, so the outcome is tested too.
  const double share = normal.wall > 0 ? normal.cpu / normal.wall : 0;
  std::printf("time scale 1: %.1f s recorded, encoder program %.2f s of processor = %.2f %% of one core (limit 5 %%)\n",
              normal.wall, normal.cpu, 100 * share);
  if (normal.outcome != StageOutcome::Done || share >= 0.05) ++failures;
  StopEncoder();

  vb::SetTimeScale(scale);
  StartEncoderAndLinks();
  Run fast = Record(fastTime);
  uint64_t bytes = 0;
  int files = 0;
  for (const auto& e : fs::directory_iterator(work))
    if (e.path().extension() == ".vob") bytes += fs::file_size(e.path()), ++files;
  JobAbortFlag = vbFalse;
  const bool accepted = fast.outcome == StageOutcome::Done && RunIfoStage() == StageOutcome::Done;
  std::printf("time scale %g: %s recorded in %.2f s (%.0f x real time), %d file(s) of %.1f MB; intake %s\n", scale,
              fastTime.c_str(), fast.wall, fast.wall > 0 ? double(m.encoder_hour * 3600 + m.encoder_min * 60 + m.encoder_sec) / fast.wall : 0,
              files, double(bytes) / 1e6, accepted ? "accepts the set" : "REFUSES the set");
  for (const auto& b : script.log) std::printf("  box: %s\n", b.text.c_str());
  if (!accepted) ++failures;
  StopEncoder();
  // The script lives in station, which ends with main, so its registration is withdrawn first.
  vb::SetDialogScript(nullptr);
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return failures ? 1 : 0;
}
