// Pictures of disc production with real values, for a person to look at: a
// write through the recorder library onto a file-backed drive seen on the main
// window while it runs and when it is done, the status form, and the copy
// dialog. Run with STRELL_SCREENSHOT_DIR set, under a virtual screen:
//   STRELL_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a
//   build/bin/test_production --gtest_filter='ProductionScreens.*'
// Skipped otherwise.
#include <QCoreApplication>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/DVD_KEL_main.h"
#include "platform/record/record.h"
#include "platform/win_dll.h"
#include "production/DVD_DLL_Example.h"
#include "production/New_writer.h"
#include "production/RecordingStatus.h"
#include "production/UDF_COPY.h"
#include "production/disc_counter.h"
#include "production_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;

void Shot(QWidget* w, const std::string& name) {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  w->grab().save(QString::fromStdString(g_dir + "/" + name + ".png"));
}

// The recorder library itself, with a picture of the main window taken once
// the writing is under way.
class PhotographedRecorder : public RecorderApi {
public:
  template <class F>
  static F* Fn(const char* name) {
    return win::Bind<F>("record", name);
  }
  int32_t GetNumRecorders() override { return Fn<fnGetNumRecorders_fn>("fnGetNumRecorders")(); }
  int32_t GetRecorderInfo(int32_t i, char* v, int32_t vs, char* p, int32_t ps, int32_t* b, int32_t* t) override {
    return Fn<fnGetRecorderInfo_fn>("fnGetRecorderInfo")(i, v, vs, p, ps, b, t);
  }
  int32_t RecordImage(const std::string& image, int32_t i, int32_t test, int32_t f) override {
    return Fn<fnRecordImage_fn>("fnRecordImage")(image.c_str(), i, test, f);
  }
  int32_t GetRecordingStatus(int32_t i, int32_t* percent) override {
    int32_t st = Fn<fnGetRecordingStatus_fn>("fnGetRecordingStatus")(i, percent);
    if (st == RecordingWriting && *percent >= 40 && !taken_) {
      taken_ = true;
      Shot(DVD_KEL_main().Window(), "main_window_writing");
      RecordingStatus().Show();
      Shot(RecordingStatus().Window(), "recording_status");
      RecordingStatus().Hide();
    }
    return st;
  }
  int32_t CancelRecording(int32_t i) override { return Fn<fnCancelRecording_fn>("fnCancelRecording")(i); }
  int32_t VerifyImage(const std::string& image, int32_t i, int32_t f) override {
    return Fn<fnVerifyImage_fn>("fnVerifyImage")(image.c_str(), i, f);
  }
  int32_t GetVerifyStatus(int32_t i, int32_t* p) override { return Fn<fnGetVerifyStatus_fn>("fnGetVerifyStatus")(i, p); }
  int32_t CancelVerify(int32_t i) override { return Fn<fnCancelVerify_fn>("fnCancelVerify")(i); }
  int32_t EjectDrive(int32_t i) override { return Fn<fnEjectDrive_fn>("fnEjectDrive")(i); }
  int32_t LoadDrive(int32_t i) override { return Fn<fnLoadDrive_fn>("fnLoadDrive")(i); }

private:
  bool taken_ = false;
};

class ProductionScreens : public ProductionTest {};

TEST_F(ProductionScreens, WritingAndCopyDialog) {
  const char* dir = std::getenv("STRELL_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "STRELL_SCREENSHOT_DIR not set";
  g_dir = dir;
  fs::create_directories(g_dir);
  // The main window reports and waits, as in the station.
  Link<StageReport>::Connect([]() -> StageReport& { return DVD_KEL_main(); });
  Link<ProductionConsole>::Connect([]() -> ProductionConsole& {
    static struct : ConsoleLog {
      void Delay(int ms) override { DelayTimer(ms); }
      void SetBurnedDiscsTotal(const std::string& t) override { DVD_KEL_main().Label16()->SetCaption(t); }
      void SetImageFilesTotal(const std::string& t) override { DVD_KEL_main().Label18()->SetCaption(t); }
    } console;
    return console;
  });
  PhotographedRecorder lib;
  SetRecorderForTests(&lib);
  // 24 MB at 8 MB/s: three seconds of writing.
  fs::create_directories(Home() + "/Discs");
  std::ofstream(Home() + "/recorders") << "stdio:" << Home() << "/Discs/disc.iso 8000\n";
  fs::create_directories(Tmp() + "/work");
  std::string image = Tmp() + "/work/DVD_kel.dvi";
  std::ofstream(image) << "x";
  fs::resize_file(image, 2048 * 12000);
  ImageFileName = Win(image);

  DVD_KEL_main().Show();
  ShowProductionTotals();
  // After the window's load, which sets the default job.
  UDF_COPY_state().Copy_dvd_disc_mum_keep_new = 2;
  UDF_COPY_state().Copy_dvd_disc_mum_new = 2;
  UDF_COPY_state().real_copy_num_new = 1;
  // Disc 1 of 2, asked for by the runner.
  Job_discs().kind = JobDiscsState::NewJob;
  Job_discs().copies = 2;
  Job_discs().write = true;
  Job_discs().disc = 1;
  Job_discs().inHand = true;
  DVD_DLL_Example().Load();
  DVD_KEL_main_state().Process_ID = 3;
  EXPECT_EQ(RunWriteStage(), StageOutcome::Done);
  Shot(DVD_KEL_main().Window(), "main_window_written");

  fs::create_directories(Tmp() + "/old");
  std::string earlier = Tmp() + "/old/Harbour.dvi";
  std::ofstream(earlier) << "x";
  fs::resize_file(earlier, 4500000000);
  AnswerFile(Win(earlier));
  DVD_KEL_main_state().Copy_number_keeper = "3";
  UDF_COPY().Show();
  UDF_COPY().Browse_Click();
  Shot(UDF_COPY().Window(), "copy_dialog");
}

}  // namespace
