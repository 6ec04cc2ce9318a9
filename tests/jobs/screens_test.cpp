// Pictures of the main window through a whole job, for a person to look at:
// idle, the confirmation, the encoder waiting at "Start", the recording, the
// navigation files, the image, the preview pause, the discs, the end and
// Stop's wait for the encoder in the next job. Run
// with STRELL_SCREENSHOT_DIR set, under a virtual screen:
//   STRELL_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a
//   build/bin/test_jobs --gtest_filter='JobScreens.*'
// Skipped otherwise.
#include <QCoreApplication>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/main_window_state.h"
#include "console/Confirm_message.h"
#include "console/DVD_KEL_main.h"
#include "image/UDF_Start.h"
#include "job_fixture.h"
#include "production/RecordingStatus.h"
#include "production/disc_counter.h"

namespace {

class JobScreens : public JobTest {};

TEST_F(JobScreens, MainWindowInEveryStage) {
  const char* dir = std::getenv("STRELL_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "STRELL_SCREENSHOT_DIR not set";
  std::filesystem::create_directories(dir);
  auto shot = [dir](QWidget* w, const std::string& name) {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  };
  auto& m = DVD_KEL_main();
  m.Show();
  ShowProductionTotals();
  Choose({.copies = 2, .test = true, .verify = true, .preview = true, .setTime = "00:01:00"});
  shot(m.Window(), "job_0_idle");

  // Each picture is taken once, the first time its moment comes.
  std::set<std::string> taken;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto take = [&](bool when, QWidget* w, const std::string& name) {
      if (when && taken.insert(name).second) shot(w, name);
    };
    const int stage = int(m.Processing_ID_number);
    take(Confirm_message().IsLoaded() && Confirm_message().Visible(), Confirm_message().Window(),
         "job_1_confirmation");
    if (Confirm_message().IsLoaded() && taken.count("job_1_confirmation")) Confirm_message().Command1()->click();
    take(stage == 1 && m.Encoding_time == "00:00:30", m.Window(), "job_3_recording");
    take(stage == 2, m.Window(), "job_4_navigation_files");
    take(stage == 3 && ImageBuildRunning(), m.Window(), "job_5_image");
    take(stage == 4 && RecordingStatus().IsLoaded() && m.Command1()->Caption() == "Writing", m.Window(),
         "job_7_writing");
    take(stage == 4 && m.Command1()->Caption() == "Verifying", m.Window(), "job_8_verifying");
    take(m.StatusBar2()->SimpleText() == "Please wait... ", m.Window(), "job_10_stop_waits_for_the_encoder");
  });
  watch.start(2);
  Answer(vb::vbYes);
  Answer(vb::vbYes);
  // A slower clock for the recording, so its minute shows.
  vb::SetTimeScale(20);
  m.Command1()->click();
  shot(m.Window(), "job_2_encoder_waits");
  m.Command1()->click();
  shot(m.Window(), "job_6_preview_pause");
  vb::SetTimeScale(50);
  m.Command1()->click();
  shot(m.Window(), "job_9_done");
  EXPECT_EQ(WrittenDiscs().size(), 2u);

  // The next job, stopped while the encoder waits at "Start": the main button
  // is held while Stop starts and stops the encoder.
  Answer(vb::vbYes);  // the erase question
  m.Command1()->click();
  ASSERT_EQ(m.Command1()->Caption(), "Start");
  m.Command2()->click();
  EXPECT_TRUE(taken.count("job_10_stop_waits_for_the_encoder"));
}

}  // namespace
