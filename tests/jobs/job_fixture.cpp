/*
 * Runs whole jobs through the main window's own button and reads back what they left behind.
 * Choose puts the options straight into the shared settings state, Press clicks and answers the
 * confirmation from a timer, and RunWholeJob repeats Press while the job waits for the operator.
 * The log readers decode 16-byte records, and the count taken in SetUp separates the seeded ones
 * from those a test adds.
 */
#include "job_fixture.h"

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "console/Confirm_message.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "platform/vb_events.h"
#include "production/disc_counter.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> LogKinds(const std::string& path) {
  if (!fs::is_regular_file(path)) return {};  // a test may put something else there
  std::ifstream in(path, std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> kinds;
  // A trailing piece shorter than 16 bytes is ignored: 40 bytes give two records. The kind is byte
  // 12 in hex, so 0x11 becomes "11".
  for (size_t at = 0; at + 16 <= all.size(); at += 16) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", unsigned(uint8_t(all[at + 12])));
    kinds.push_back(text);
  }
  return kinds;
}

std::string LogPath(const std::string& home) { return home + "/drive_c/SDSCT104"; }

}  // namespace

void JobTest::SetUp() {
  EncodingTest::SetUp();
  // Slow enough for the confirmation's 60 s to leave time for an answer.
  vb::SetTimeScale(50);
  work_directory().work_directory = WorkWin();
  Job_discs() = JobDiscsState{};
  SeedProductionLog();
  // Counted after seeding and before a test can start a job; NewLogKinds skips this many records.
  seedRecords_ = LogKinds(LogPath(Home())).size();
  UpdateDiskFreeSpace();
  StartEncoder();
}

void JobTest::TearDown() { EncodingTest::TearDown(); }

void JobTest::Choose(const JobOptions& o) {
  auto& props = Advanced_table_state();
  props.temp_check1 = o.test ? 1 : 0;
  props.temp_check2 = o.write ? 1 : 0;
  // `verify` counts only together with `write`; without it the value is 2 whatever `verify` says.
  props.temp_check3 = o.write ? (o.verify ? 1 : 0) : 2;
  props.temp_check4 = o.preview ? 1 : 0;
  props.DVD_write_flag_M = ToFlag(o.test || o.write || o.preview);
  props.Advanced_Set_time = o.setTime;
  DVD_KEL_main().Preview_flag = ToFlag(o.preview);
  auto& copies = UDF_COPY_state();
  copies.Copy_dvd_disc_mum_keep_new = copies.Copy_dvd_disc_mum_new = o.copies;
  copies.real_copy_num_new = 0;
}

void JobTest::AnswerConfirmation(int code) { confirmAnswer_ = code; }

void JobTest::Press() {
  // The confirmation is modeless: it is answered from the runner's own wait.
  auto* watch = new QTimer;
  // Fires while the click below is still inside its handler, provided that handler lets events
  // run. The chosen answer is not cleared, so it also serves later presses until
  // AnswerConfirmation changes it.
  QObject::connect(watch, &QTimer::timeout, [this] {
    if (confirmAnswer_ == 0 || !Confirm_message().IsLoaded() || !Confirm_message().Visible()) return;
    (confirmAnswer_ == 1 ? Confirm_message().Command1() : Confirm_message().Command2())->click();
  });
  watch->start(5);
  DVD_KEL_main().Command1()->click();
  delete watch;
}

void JobTest::RunWholeJob(int presses) {
  for (int i = 0; i < presses; ++i) {
    Press();
    // The first press is unconditional; after it, a caption such as "New job" or "Writing" ends
    // the loop.
    const std::string caption = DVD_KEL_main().Command1()->Caption();
    if (caption != "Start" && caption != "Record") return;
  }
}

void JobTest::At(std::function<bool()> when, std::function<void()> action) {
  // Owned by the application, so the watch outlives this call. Whatever `when` and `action`
  // capture by reference must stay alive until the action has run.
  auto* watch = new QTimer(QCoreApplication::instance());
  QObject::connect(watch, &QTimer::timeout, [watch, when, action] {
    if (!when()) return;
    // Stopped before the action, which may itself let events run and would otherwise be started
    // again. deleteLater is needed because the timer is still emitting the signal that runs this
    // lambda.
    watch->stop();
    watch->deleteLater();
    action();
  });
  watch->start(2);
}

std::vector<std::string> JobTest::NewLogKinds() const {
  std::vector<std::string> all = LogKinds(LogPath(Home()));
  // The clamp gives an empty list, not an iterator past the end, when the log now holds fewer
  // records than were seeded.
  return {all.begin() + std::min(seedRecords_, all.size()), all.end()};
}

std::vector<std::string> JobTest::LogRecords() const {
  std::ifstream in(LogPath(Home()), std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> out;
  for (size_t at = 0; at + 16 <= all.size(); at += 16) {
    // Two decimal digits per byte: 0x42 is 4 * 10 + 2 = 42. Bytes 13 to 15 run from high to low,
    // so 00 01 07 is 107 and a "01" record reads "01:107".
    auto bcd = [&](size_t i) { return unsigned(uint8_t(all[at + i]) >> 4) * 10 + (uint8_t(all[at + i]) & 15); };
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%u", unsigned(uint8_t(all[at + 12])),
                  bcd(13) * 10000 + bcd(14) * 100 + bcd(15));
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> JobTest::WrittenDiscs() const {
  std::vector<std::string> discs;
  if (!fs::exists(Home() + "/Discs")) return discs;
  // Empty files are not counted as written discs.
  for (const auto& e : fs::directory_iterator(Home() + "/Discs"))
    if (e.is_regular_file() && fs::file_size(e.path()) > 0) discs.push_back(e.path().string());
  std::sort(discs.begin(), discs.end());
  return discs;
}

std::vector<std::string> JobTest::StageTexts() {
  auto& m = DVD_KEL_main();
  return {m.Label6()->Caption(), m.Label7()->Caption(), m.Label8()->Caption(), m.Label9()->Caption()};
}
