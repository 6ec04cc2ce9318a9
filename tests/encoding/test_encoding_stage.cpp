// Stage 1 against the encoder program as start-up leaves it: a whole recording
// under a fast clock read back by the outside readers and the VOB intake, and
// the ways the encoder can fail it.
#include <QPixmap>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "console/DVD_KEL_main.h"
#include "console/encoder_start.h"
#include "encoding_fixture.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_stage.h"
#include "outside_tools.h"
#include "platform/dde_link.h"
#include "platform/vb_events.h"
#include "settings/encoding_stage.h"

namespace fs = std::filesystem;

namespace {

const char* kInternal = "Internal errors Encoding-001, Please check your encoder.";
constexpr double kVobuSeconds = 15 * 1001 / 30000.0;

class EncodingStage : public EncodingTest {
protected:
  void SetUp() override {
    EncodingTest::SetUp();
    auto& m = DVD_KEL_main();
    m.Start_ready = vbFalse;
    m.Encoder_run_error = vbFalse;
    m.Encoding_time_stop = vbFalse;
    m.Processing_ID_number = 1;
  }
  StageOutcome Press(const std::string& setTime) {
    Advanced_table_state().Advanced_Set_time = setTime;
    return RunEncodingStage();
  }
  // The job goes on as the job runner lets it: the second press records.
  StageOutcome Job(const std::string& setTime) {
    StageOutcome first = Press(setTime);
    if (first != StageOutcome::Done) return first;
    DVD_KEL_main().Start_ready = vbTrue;
    return Press(setTime);
  }
  static std::string WorkStatus() { return DVD_KEL_main().StatusBar2()->SimpleText(); }
  // A picture of the main window for a person to look at, with
  // STRELL_SCREENSHOT_DIR set (under a virtual screen).
  static void Shot(const std::string& name) {
    const char* dir = std::getenv("STRELL_SCREENSHOT_DIR");
    if (!dir) return;
    DVD_KEL_main().Show();
    DVD_KEL_main().Window()->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  }
  // Each file is MPEG-2 to ffprobe; the total length.
  static double ProbedSeconds(const std::vector<std::string>& files) {
    double total = 0;
    for (const std::string& f : files) {
      outside::ProbeResult p = outside::Ffprobe(f);
      EXPECT_EQ(p.exitCode, 0) << p.raw;
      const outside::ProbeStream* v = p.Find("video");
      EXPECT_TRUE(v && v->codec == "mpeg2video") << p.raw;
      total += p.duration;
    }
    return total;
  }
  void ExpectIntakeTakes(const std::vector<std::string>& files) {
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(WholeVobuProblems(files), "");
    EXPECT_EQ(RunIfoStage(), StageOutcome::Done) << ::testing::PrintToString(BoxTexts());
  }
};

TEST_F(EncodingStage, RecordsToTheSetTimeOrStopAndTheSetIsAuthored) {
  // Slow enough that a late tick of a busy machine costs little of the video.
  vb::SetTimeScale(5);
  StartEncoder();
  auto& m = DVD_KEL_main();
  ASSERT_EQ(Press("00:00:06"), StageOutcome::Done);
  EXPECT_EQ(m.Label6()->Caption(), "Stand by...");
  EXPECT_EQ(m.Label1()->Caption(), "Stdby_Enc_B");
  EXPECT_EQ(WorkStatus(), "The State of KQ-controller: Stand by");
  EXPECT_EQ(m.Start_ready, vbFalse);
  Shot("encoder_standing_by");
  m.Start_ready = vbTrue;
  QTimer::singleShot(vb::ScaledMs(3300), [] { Shot("encoder_recording"); });
  ASSERT_EQ(Press("00:00:06"), StageOutcome::Done) << WorkStatus();
  Shot("encoder_recorded");
  EXPECT_EQ(m.Label6()->Caption(), "Finished");
  EXPECT_EQ(WorkStatus(), " Real time encoding end !");
  EXPECT_EQ(m.Label10()->Caption(), " Elapsed Time: 00:00:06");
  EXPECT_EQ(m.ProgressBar1()->Value(), m.ProgressBar1()->Max());
  EXPECT_EQ(m.Encoder_run_error, vbFalse);
  EXPECT_TRUE(IFO_main().IsLoaded());
  const std::vector<std::string> files = Recorded();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NEAR(ProbedSeconds(files), 6.0, kVobuSeconds);
  std::string out;
  const std::string dvd = Tmp() + "/authored";
  EXPECT_EQ(outside::Run("VIDEO_FORMAT=NTSC dvdauthor -o " + outside::Quote(dvd) + " -t " + outside::Quote(files[0]) +
                             " && VIDEO_FORMAT=NTSC dvdauthor -o " + outside::Quote(dvd) + " -T",
                         &out),
            0)
      << out;
  ExpectIntakeTakes(files);

  // The next job clears the work folder first, and Stop ends its recording.
  m.Start_ready = vbFalse;
  ASSERT_EQ(Press("00:01:00"), StageOutcome::Done);
  for (const auto& e : fs::directory_iterator(WorkHost())) {
    const std::string ext = e.path().extension().string();
    EXPECT_TRUE(ext != ".vob" && ext != ".VOB" && ext != ".IFO" && ext != ".BUP") << e.path();
  }
  m.Start_ready = vbTrue;
  QTimer::singleShot(vb::ScaledMs(3500), [&m] {
    m.Encoding_time_stop = vbTrue;
    m.processing_stop = vbTrue;
  });
  ASSERT_EQ(Press("00:01:00"), StageOutcome::Done) << WorkStatus();
  EXPECT_EQ(m.Encoding_time, "00:00:04");
  EXPECT_NEAR(ProbedSeconds(Recorded()), 4.0, kVobuSeconds);
}

// A set time whose fields are not two digits each still ends the recording.
TEST_F(EncodingStage, RecordingEndsOnceTheSetTimeIsReached) {
  StartEncoder();
  for (const char* setTime : {"00:00:03", "0:00:03", "00:0:3"}) {
    SCOPED_TRACE(setTime);
    DVD_KEL_main().Start_ready = vbFalse;
    ASSERT_EQ(Job(setTime), StageOutcome::Done) << WorkStatus();
    EXPECT_EQ(DVD_KEL_main().Encoding_time, "00:00:03");
  }
}

// Closing a set of files takes the program real seconds, many times the end
// wait of a fast clock: the wait outlasts it.
TEST_F(EncodingStage, EndWaitOutlastsASlowCloseUnderAFastClock) {
  vb::SetTimeScale(1000);
  EncoderSettings("close-delay 3\n");
  StartEncoder();
  ASSERT_EQ(Job("00:00:05"), StageOutcome::Done) << WorkStatus();
  EXPECT_EQ(WorkStatus(), " Real time encoding end !");
  EXPECT_EQ(DVD_KEL_main().Encoder_run_error, vbFalse);
  EXPECT_EQ(WholeVobuProblems(Recorded()), "");
}

TEST_F(EncodingStage, TooLittleSpaceSendsNothing) {
  StartEncoder();
  DVD_KEL_main().Estimated_UDF_size = 1e12;
  Answer(vb::vbOK);
  EXPECT_EQ(Press("00:00:03"), StageOutcome::Refused);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"You don't have enough disk space to create DVD files!"});
  EXPECT_EQ(DVD_KEL_main().Estimated_UDF_size_flag, vbTrue);
  EXPECT_EQ(DVD_KEL_main().Label1()->Caption(), "");
}

struct FaultCase {
  const char* name;
  const char* settings;   // of the encoder program
  StageOutcome outcome;
  const char* status;     // the work-status line; nullptr: the stage's trap box
  bool recorded;          // files were recorded before the fault
  bool programEnds;       // the program is gone after the fault
  bool closeLink = false; // the CommandIF link is closed before the recording
  bool moreTicks = false; // clock ticks also come from a second timer, so some arrive while one waits
  bool fileEnded = false; // the stage told the recording encoder to end its file
  bool restarted = false; // its stop failed: the program was ended and started anew
  bool noProgram = false; // the program file is gone once it runs, so it cannot start again
};

uintmax_t Bytes(const std::vector<std::string>& files) {
  uintmax_t n = 0;
  for (const std::string& f : files) n += fs::file_size(f);
  return n;
}

TEST_F(EncodingStage, EncoderFaultsEndTheStageAsErrors) {
  const FaultCase cases[] = {
      {"refused connect", "refuse EncodeEx", StageOutcome::Failed, nullptr, false, false},
      {"error on connect", "error EncodeEx Board not found", StageOutcome::Failed, "Error: Board not found",
       false, false},
      {"hung connect", "hang EncodeEx", StageOutcome::Failed, "Error: KQ-controller does not answer", false,
       false},
      {"refused start", "refuse ManualStart", StageOutcome::Failed, nullptr, false, false},
      {"hung start", "hang ManualStart", StageOutcome::Failed, "Error: KQ-controller does not answer", false,
       false},
      {"error while recording", "error-after 3 Encoder overflow", StageOutcome::Failed,
       "Error: Encoder overflow", true, false, false, false, true},
      {"exit while recording", "exit-after 3", StageOutcome::Failed,
       "Error: KQ-controller has closed its link", true, true},
      {"hung stop", "hang EncodeStop", StageOutcome::Failed, "Error: KQ-controller does not answer", true,
       false, false, true, false, true},
      {.name = "refused stop", .settings = "refuse EncodeStop", .outcome = StageOutcome::Failed,
       .status = "Error: KQ-controller does not answer", .recorded = true, .programEnds = false, .restarted = true},
      {.name = "failing stop", .settings = "error EncodeStop Board stalled", .outcome = StageOutcome::Failed,
       .status = "Error: Board stalled", .recorded = true, .programEnds = false, .restarted = true},
      {.name = "hung stop, no program to start again", .settings = "hang EncodeStop",
       .outcome = StageOutcome::Failed, .status = "Error: KQ-controller does not answer", .recorded = true,
       .programEnds = true, .noProgram = true},
      {"closed link", "", StageOutcome::Failed, nullptr, false, false, true},
  };
  // The stage waits at least a real second for a hung encoder, which records
  // on meanwhile: a clock of x100 keeps that to minutes of video.
  vb::SetTimeScale(100);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetEncoderProgramForTests();
    for (const auto& e : fs::directory_iterator(WorkHost())) fs::remove_all(e.path());
    script_.log.clear();
    auto& m = DVD_KEL_main();
    m.Start_ready = vbFalse;
    m.Encoder_run_error = vbFalse;
    m.Encoder_init_first = vbTrue;
    EncoderSettings(c.settings);
    StartEncoder();
    if (!c.status || c.noProgram) Answer(vb::vbOK);
    if (c.noProgram) fs::rename(EncoderHost() + "/HvVencCtrl.exe", Tmp() + "/HvVencCtrl.exe");
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [] {
      if (DVD_KEL_main().Encoder_timer()->Enabled()) TickEncodingClock();
    });
    if (c.moreTicks) ticks.start(vb::ScaledMs(1000));
    StageOutcome outcome = Press("00:00:20");
    if (outcome == StageOutcome::Done) {
      if (c.closeLink) dde::Link::Of(m.Label1()).SetMode(dde::vbLinkNone);
      m.Start_ready = vbTrue;
      outcome = Press("00:00:20");
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(m.Encoder_run_error, vbTrue);
    if (c.noProgram) {
      EXPECT_EQ(WorkStatus(), c.status);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"KQ-controller could not be started again, please restart Strell-DVD!"});
      fs::rename(Tmp() + "/HvVencCtrl.exe", EncoderHost() + "/HvVencCtrl.exe");
    } else if (c.status) {
      EXPECT_EQ(WorkStatus(), c.status);
    } else {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInternal});
      EXPECT_EQ(WorkStatus(), " ") << "nothing says the encoder connects or stands by";
    }
    EXPECT_FALSE(m.Encoder_timer()->Enabled());
    // Left running, the bar's animation fills the bar after the job has ended.
    EXPECT_FALSE(m.Encoder_Bar()->Enabled());
    if (c.fileEnded) {
      EXPECT_EQ(m.Label1()->Caption(), "End_Enc_B");
    }
    if (c.restarted || c.noProgram) {
      // No recording is left running: the set no longer grows.
      const uintmax_t bytes = Bytes(Recorded());
      vb::WaitWithEvents(50000);  // 50 s of video on the clock
      EXPECT_EQ(Bytes(Recorded()), bytes);
    }
    if (c.recorded) {
      // What was recorded is a whole set, and the clock did not run on while
      // the stage waited for the encoder.
      ExpectIntakeTakes(Recorded());
      EXPECT_EQ(m.encoder_min, 0);
      EXPECT_LE(m.encoder_sec, 20);
    }
    if (c.restarted) {
      // The next job finds the program standing ready.
      m.Start_ready = vbFalse;
      m.Encoder_run_error = vbFalse;
      EXPECT_EQ(Press("00:00:20"), StageOutcome::Done) << WorkStatus();
      EXPECT_EQ(m.Label1()->Caption(), "Stdby_Enc_B");
    }
    if (c.programEnds) {
      EXPECT_FALSE(EncoderProgramRunning());
    } else if (!c.closeLink) {
      // The program still answers and ends when told.
      dde::Link::Of(m.Label1()).Execute("Exit");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (EncoderProgramRunning() && std::chrono::steady_clock::now() < until) vb::WaitWithEvents(10);
      EXPECT_FALSE(EncoderProgramRunning());
    }
  }
}

}  // namespace
