// A whole job as an operator runs it: "New job", the recording of <set time>
// (default 08:30:00, over 4 GB at the encoder program's rate) by the encoder
// program at the clock <scale> (default 1000, the fastest clock the tests use), the
// navigation files, the image, and two copies written and verified on the
// file-backed drive. Against it: cp of the recording, then twice cp + cmp of
// the image. Prints each stage's time and the ratio.
//   bench_job [set time] [scale]
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "console/Confirm_message.h"
#include "bench_station.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "console/encoder_start.h"
#include "platform/dde_link.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"
#include "production/disc_counter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

int Shell(const std::string& line) { return std::system(line.c_str()); }

uint64_t Bytes(const std::vector<std::string>& files) {
  uint64_t n = 0;
  for (const auto& f : files) n += fs::file_size(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string setTime = argc > 1 ? argv[1] : "08:30:00";
  const double scale = argc > 2 ? std::atof(argv[2]) : 1000;

  BenchStation station;
  // Every question gets Yes: the confirmation's erase, each disc.
  for (int i = 0; i < 16; ++i) station.script.answers.push_back(vb::vbYes);
  MakeBenchStation(station, "job", STRELL_TEMPLATES_DIR);
  const std::string &tmp = station.tmp, &work = station.work, &workWin = station.workWin;
  vb::DialogScript& script = station.script;
  auto& m = DVD_KEL_main();
  m.Load();
  work_directory().work_directory = workWin;
  m.Directory_Encoding_vob_files = workWin;
  m.Encoding_vob_files = workWin + "DVD_kel.vob";
  m.Estimated_UDF_size = 1;
  m.DVD_Menu_activity = vbFalse;
  m.Preview_flag = vbFalse;
  SeedProductionLog();
  UpdateDiskFreeSpace();
  vb::SetTimeScale(scale);
  StartEncoderAndLinks();
  // The options as the Properties dialog's OK leaves them; the link set-up
  // above loaded that dialog, whose load sets its defaults.
  auto& props = Advanced_table_state();
  props.Advanced_Set_time = setTime;
  props.temp_check1 = 0;
  props.temp_check2 = 1;
  props.temp_check3 = 1;
  props.temp_check4 = 0;
  props.DVD_write_flag_M = vbTrue;
  UDF_COPY_state().Copy_dvd_disc_mum_keep_new = UDF_COPY_state().Copy_dvd_disc_mum_new = 2;

  // The confirmation is answered at once; each stage's start is noted.
  std::map<int, Clock::time_point> stageStart;
  QTimer watch;
  // The recording's end: the clock reaches the set time and sends "EncodeStop";
  // the program then closes its set of files in real seconds.
  std::optional<Clock::time_point> stopSent, ended;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (Confirm_message().IsLoaded() && Confirm_message().Visible()) Confirm_message().Command1()->click();
    const int stage = int(m.Processing_ID_number);
    if (stage == 1 && !stopSent && m.Encoding_time == setTime) stopSent = Clock::now();
    if (stopSent && !ended && m.Label1()->Caption() == "End_Enc_B") ended = Clock::now();
    if (stage > 0 && !stageStart.count(stage)) stageStart[stage] = Clock::now();
  });
  watch.start(1);
  const auto t0 = Clock::now();
  m.Command1()->click();
  stageStart[1] = Clock::now();  // the recording press
  m.Command1()->click();
  const double job = Since(t0);
  const auto end = Clock::now();
  watch.stop();

  std::vector<std::string> vobs, discs;
  for (const auto& e : fs::directory_iterator(work))
    if (e.path().extension() == ".VOB" && e.path().filename() != "VIDEO_TS.VOB") vobs.push_back(e.path().string());
  std::error_code none;
  for (const auto& e : fs::directory_iterator(win::AppHostPath() + "/Discs", none))
    if (fs::file_size(e.path()) > 0) discs.push_back(e.path().string());
  const std::string image = ImageFileName.empty() ? std::string() : win::ToHost(ImageFileName);
  const bool made = !image.empty() && fs::exists(image);
  std::printf("work status: %s\n", m.StatusBar2()->SimpleText().c_str());
  std::printf("recording clock %s, VOB set of %d\n", m.Encoding_time.c_str(), int(VobFileCount));
  std::printf("job: %s recorded (%.2f GB in %zu VOB files), image %.2f GB, %zu disc(s) written; stage texts: %s | %s | %s | %s\n",
              setTime.c_str(), double(Bytes(vobs)) / 1e9, vobs.size(), made ? double(fs::file_size(image)) / 1e9 : 0.0,
              discs.size(), m.Label6()->Caption().c_str(), m.Label7()->Caption().c_str(),
              m.Label8()->Caption().c_str(), m.Label9()->Caption().c_str());
  const char* names[] = {"", "recording", "navigation files", "image", "discs"};
  for (int s = 1; s <= 4; ++s) {
    if (!stageStart.count(s)) continue;
    const auto next = s < 4 && stageStart.count(s + 1) ? stageStart[s + 1] : end;
    std::printf("  %-17s %7.2f s\n", names[s], std::chrono::duration<double>(next - stageStart[s]).count());
  }
  if (stopSent && ended)
    std::printf("  encoder close    %7.2f s (EncodeStop to End_Enc_B)\n", std::chrono::duration<double>(*ended - *stopSent).count());
  for (const auto& b : script.log) std::printf("  box: %s\n", b.text.c_str());
  try {
    dde::Link::Of(m.Label1()).Execute("Exit");
  } catch (const std::exception&) {
  }
  for (int i = 0; i < 500 && EncoderProgramRunning(); ++i) vb::WaitWithEvents(10);
  ForgetEncoderProgramForTests();

  int failures = (discs.size() == 2 && made) ? 0 : 1;
  if (!failures) {
    // The same bytes moved by the plain tools: the recording once, the image
    // twice with a comparison each time.
    // The discs are counted; their room goes to the copies.
    for (const auto& d : discs) fs::remove(d);
    const std::string copy = tmp + "/copy";
    fs::create_directories(copy);
    const auto b0 = Clock::now();
    std::string line = "cp";
    for (const auto& v : vobs) line += " " + Quote(v);
    failures += Shell(line + " " + Quote(copy) + " && sync && rm -f " + Quote(copy) + "/*") != 0;
    for (int n = 1; n <= 2; ++n) {
      const std::string disc = copy + "/disc" + std::to_string(n) + ".iso";
      failures += Shell("cp " + Quote(image) + " " + Quote(disc) + " && sync && cmp " + Quote(image) + " " + Quote(disc)) != 0;
      fs::remove(disc);
    }
    const double base = Since(b0);
    std::printf("job %.2f s, cp of the recording + 2 x (cp + cmp) of the image %.2f s: ratio %.2f\n", job, base,
                base > 0 ? job / base : 0);
    // The recording's pace is the encoder program's clock; what follows it is the station's own work.
    if (stageStart.count(2)) {
      const double after = std::chrono::duration<double>(end - stageStart[2]).count();
      std::printf("from the navigation files to the last disc %.2f s: ratio %.2f\n", after, base > 0 ? after / base : 0);
    }
  }
  vb::SetDialogScript(nullptr);
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return failures ? 1 : 0;
}
