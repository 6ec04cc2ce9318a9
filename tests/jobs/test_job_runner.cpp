// Whole jobs through the main button and "Stop": the options, the number of
// copies, the operator's answers and the moment of a Stop decide the prompts,
// the stage texts, the production log, the discs and the flags the station is
// left with.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "console/Confirm_message.h"
#include "console/DVD_KEL_main.h"
#include "console/encoder_start.h"
#include "console/job_driver.h"
#include "image/UDF_Start.h"
#include "job_fixture.h"
#include "platform/vb_error.h"
#include "production/RecordingStatus.h"
#include "production/recorder_link.h"

// Each scenario names only what it checks; the fields it leaves out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;

namespace {

// Prefix of the disc prompt. A scenario adds the disc and the count, so copies = 2 expects "1 of
// 2" and then "2 of 2".
const std::string kDisc = "Ensure a blank DVD-R disc is inserted into the drive! Disc:";
// Box texts are compared character for character, so this spelling must stay the same as the one
// the station shows.
const std::string kInternal = "Interal error Start-001.";
const std::string kFinished = "Finished";
const std::string kLogUnusable =
    "Strell-DVD can not open its production log\nC:\\SDSCT104\nNo disc will be written until it can be opened!";
// A plain pointer, unlike the strings above, because it also fills Scenario::work, where null
// means that the line is not checked.
const char* const kNoDiscWritten = "No disc was written: the production log C:\\SDSCT104 can not be opened!";
using Texts = std::vector<std::string>;

// Host folders of the station under test.
struct Paths {
  // Filled once the options are chosen and handed to both hooks, so a hook can plant, remove or
  // look for files without going through Windows names.
  std::string home, work;
};

// The moment at which the test presses Stop. Recording, IfoStage, ImageBuild and ImagePause are
// caught by a watcher while the job runs. Start needs none, since the first press returns there by
// itself.
enum class StopAt { Never, Start, Recording, IfoStage, ImageBuild, ImagePause };

// The rows use designated initializers, which must follow the order of declaration: a field moved
// here stops the table from compiling until its rows are reordered too.
struct Scenario {
  const char* name;
  JobOptions options;
  // Handed to AnswerConfirmation. Both 0 and 2 must leave the four stage texts empty and the log
  // without a new record.
  int confirm = 1;                 // 1 Yes, 2 No, 0 no answer
  // Queued before the job starts, so they must stand in the order in which the boxes appear: the
  // erase question or disc prompts first, then the OK for an error box.
  std::vector<int> answers;        // the message boxes, in order
  StopAt stop = StopAt::Never;
  Texts boxes;                     // their texts
  // An empty text and a single space are different results here. A No to the first disc expects
  // "Stopped" and three empty texts, while a Stop at "Start" expects four single spaces.
  Texts stages;                    // Label6 .. Label9 at the end
  // Null skips the check, but "" and " " are both compared, so an expected blank line has to be
  // written out.
  const char* work = nullptr;      // the work-status line at the end, when given
  size_t discs = 0;
  // In these rows "11" goes with a finished image, "10" with a build that was stopped and "01"
  // with one written disc. Two copies therefore give "11", "01", "01", and a Stop in the pause
  // after the image gives "11" alone.
  Texts log;                       // kinds of the records added to the production log
  bool stopEnabled = false;
  // Runs after the options are chosen and before the job starts, so what it breaks or plants is
  // already in place at the first press.
  std::function<void(const Paths&)> before;
  // Runs last, after the checks shared by all scenarios.
  std::function<void(const Paths&)> check;
};

// A recorder library that cannot be loaded: the first call is a run-time error.
class MissingRecorder : public RecorderApi {
  // Never returns. It is declared with the type of the calls below so that each of them can end in
  // one return statement, whichever the station happens to call first.
  static int32_t Fail() { throw vb::RuntimeError(vb::ErrFileNotFound, "File not found: record"); }

public:
  int32_t GetNumRecorders() override { return Fail(); }
  int32_t GetRecorderInfo(int32_t, char*, int32_t, char*, int32_t, int32_t*, int32_t*) override { return Fail(); }
  int32_t RecordImage(const std::string&, int32_t, int32_t, int32_t) override { return Fail(); }
  int32_t GetRecordingStatus(int32_t, int32_t*) override { return Fail(); }
  int32_t CancelRecording(int32_t) override { return Fail(); }
  int32_t VerifyImage(const std::string&, int32_t, int32_t) override { return Fail(); }
  int32_t GetVerifyStatus(int32_t, int32_t*) override { return Fail(); }
  int32_t CancelVerify(int32_t) override { return Fail(); }
  int32_t EjectDrive(int32_t) override { return Fail(); }
  int32_t LoadDrive(int32_t) override { return Fail(); }
} g_missingRecorder;

// The extensions come in upper and lower case, so an erase that matches just one of them leaves a
// file behind. notes.txt is the one that must survive.
const char* const kPlanted[] = {"notes.txt", "old.vob", "OLD.IFO", "old.bup", "Earlier.DVI"};
void PlantWorkFiles(const Paths& p) {
  // The stream is a temporary that closes at the end of the statement, so the file is complete and
  // not held open when the job looks at the folder.
  for (const char* name : kPlanted) std::ofstream(p.work + "/" + name) << "x";
}
// "{work}" stands for the work folder's Windows name.
const std::string kErase = "All your files will be erased under work directory: ({work}) !?";

// The table copies the strings defined above while the program starts, so those constants have to
// stay before it. Each name becomes part of a test's name and must be unique, made of letters,
// digits and underscores.
const Scenario kScenarios[] = {
    {.name = "OneCopyWritten",
     .answers = {vb::vbYes},
     .boxes = {kDisc + "1 of 1"},
     .stages = {kFinished, kFinished, kFinished, kFinished},
     .work = " ",
     .discs = 1,
     .log = {"11", "01"}},
    {.name = "TwoCopiesWrittenAndVerifiedWithoutPreview",
     .options = {.copies = 2, .verify = true},
     .answers = {vb::vbYes, vb::vbYes},
     .boxes = {kDisc + "1 of 2", kDisc + "2 of 2"},
     .stages = {kFinished, kFinished, kFinished, kFinished},
     .discs = 2,
     .log = {"11", "01", "01"}},
    {.name = "TwoCopiesTestedWrittenVerifiedAfterThePreview",
     .options = {.copies = 2, .test = true, .verify = true, .preview = true},
     .answers = {vb::vbYes, vb::vbYes},
     .boxes = {kDisc + "1 of 2", kDisc + "2 of 2"},
     .stages = {kFinished, kFinished, kFinished, kFinished},
     .discs = 2,
     .log = {"11", "01", "01"}},
    {.name = "TwoCopiesTestedAndWritten",
     .options = {.copies = 2, .test = true},
     .answers = {vb::vbYes, vb::vbYes},
     .boxes = {kDisc + "1 of 2", kDisc + "2 of 2"},
     .stages = {kFinished, kFinished, kFinished, kFinished},
     .discs = 2,
     .log = {"11", "01", "01"}},
    {.name = "NothingToWriteEndsAfterTheImage",
     .options = {.write = false},
     .stages = {kFinished, kFinished, kFinished, " "},
     .work = " DVD image file has been created!",
     .log = {"11"}},
    {.name = "NoAnswerToTheConfirmation", .confirm = 0, .stages = {"", "", "", ""}},
    {.name = "NoToTheConfirmation", .confirm = 2, .stages = {"", "", "", ""}},
    {.name = "NoToTheFirstDisc",
     .options = {.copies = 3},
     .answers = {vb::vbNo},
     .boxes = {kDisc + "1 of 3"},
     .stages = {"Stopped", "", "", ""}},
    {.name = "EraseQuestionNoKeepsEveryFile",
     .answers = {vb::vbNo},
     .boxes = {kErase},
     .stages = {"", "", "", ""},
     .before = PlantWorkFiles,
     .check =
         [](const Paths& p) {
           for (const char* name : kPlanted) EXPECT_TRUE(fs::exists(p.work + "/" + name)) << name;
         }},
    {.name = "EraseQuestionYesErasesOnlyTheJobsFiles",
     .options = {.write = false},
     .answers = {vb::vbYes},
     .boxes = {kErase},
     .stages = {kFinished, kFinished, kFinished, " "},
     .log = {"11"},
     .before = PlantWorkFiles,
     .check =
         [](const Paths& p) {
           // Both sides are booleans: for "old.vob" the right side is false, so the file must be
           // gone, and for "notes.txt" it is true, so the file must still be there.
           for (const char* name : kPlanted)
             EXPECT_EQ(fs::exists(p.work + "/" + name), std::string(name) == "notes.txt") << name;
         }},
    {.name = "AFailedNavigationStageEndsTheJob",
     .answers = {vb::vbYes, vb::vbOK},
     .boxes = {kDisc + "1 of 1", "There are errors during processing, Please see help menu."},
     .stages = {kFinished, "Stopped", " ", " "},
     .work = "",
     .before = [](const Paths& p) { fs::remove(p.home + "/MENU_VOB/VTS_TMAPT.ifo"); }},
    {.name = "StopWhileTheEncoderWaitsAtStart",
     .answers = {vb::vbYes},
     .stop = StopAt::Start,
     .boxes = {kDisc + "1 of 1"},
     .stages = {" ", " ", " ", " "},
     .work = " ",
     .stopEnabled = true},
    {.name = "StopDuringTheRecordingGoesOnWithWhatWasRecorded",
     .options = {.setTime = "00:10:00"},
     .answers = {vb::vbYes},
     .stop = StopAt::Recording,
     .boxes = {kDisc + "1 of 1"},
     .stages = {kFinished, kFinished, kFinished, kFinished},
     .discs = 1,
     .log = {"11", "01"}},
    {.name = "StopDuringTheImageBuildWritesNoDisc",
     .options = {.setTime = "00:02:00"},
     .answers = {vb::vbYes},
     .stop = StopAt::ImageBuild,
     .boxes = {kDisc + "1 of 1"},
     .stages = {kFinished, kFinished, "Stopped", ""},
     .work = "",
     .log = {"10"}},
    {.name = "StopInThePauseAfterTheImageWritesNoDisc",
     .answers = {vb::vbYes},
     .stop = StopAt::ImagePause,
     .boxes = {kDisc + "1 of 1"},
     .stages = {kFinished, kFinished, kFinished, "Stopped"},
     .log = {"11"}},
    {.name = "StopDuringTheNavigationFilesEndsTheJob",
     .answers = {vb::vbYes},
     .stop = StopAt::IfoStage,
     .boxes = {kDisc + "1 of 1"},
     .stages = {kFinished, "Stopped", " ", " "},
     .work = ""},
    {.name = "AProductionLogThatCannotBeOpenedEndsTheJobBeforeItsDiscs",
     .answers = {vb::vbYes, vb::vbOK},
     .boxes = {kDisc + "1 of 1", kLogUnusable},
     .stages = {kFinished, kFinished, kFinished, "Stopped"},
     .work = kNoDiscWritten,
     .before =
         [](const Paths& p) {
           // A directory under the log's name makes opening it for writing fail even for a
           // superuser, whom a change of permissions would not stop.
           fs::remove(p.home + "/drive_c/SDSCT104");
           fs::create_directory(p.home + "/drive_c/SDSCT104");
         }},
    {.name = "ARunTimeErrorLeavesTheStationIdle",
     .answers = {vb::vbYes, vb::vbOK},
     .boxes = {kDisc + "1 of 1", kInternal},
     .stages = {kFinished, kFinished, kFinished, " "},
     .log = {"11"},
     .before = [](const Paths&) { SetRecorderForTests(&g_missingRecorder); }},
};

// GoogleTest finds this by argument-dependent lookup and prints the scenario's name in place of
// the raw bytes of the struct.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class JobScenario : public JobTest, public ::testing::WithParamInterface<Scenario> {
protected:
  // Runs also when an ASSERT has ended the test early, so the throwing recorder is not left set
  // for the tests that follow.
  void TearDown() override {
    SetRecorderForTests(nullptr);
    JobTest::TearDown();
  }
};

TEST_P(JobScenario, RunsToItsEnd) {
  const Scenario& s = GetParam();
  auto& m = DVD_KEL_main();
  Choose(s.options);
  const Paths paths{Home(), WorkHost()};
  if (s.before) s.before(paths);
  // All answers are queued up front because the calls that run the job return only after its boxes
  // have been answered.
  for (int a : s.answers) Answer(a);
  AnswerConfirmation(s.confirm);
  // A watcher pairs a condition with an action and has to be armed before the run, since the test
  // gets control back only when the job has ended.
  switch (s.stop) {
    case StopAt::Recording:
      // The stage text alone could already be there with nothing recorded. Waiting for
      // Encoding_time to leave "0" gives Stop a recording to go on with, and the row expects that
      // one to reach a disc.
      At([] { return DVD_KEL_main().Label6()->Caption() == "Processing..." && DVD_KEL_main().Encoding_time != "0"; },
         [] { DVD_KEL_main().Command2()->click(); });
      break;
    case StopAt::IfoStage:
      // "Stop" is disabled in this stage: its handler runs as an ending station would run it.
      At([] { return DVD_KEL_main().Processing_ID_number == 2; }, [] { Job_driver().StopJob(); });
      break;
    case StopAt::ImageBuild:
      // Stopping while the build runs must leave "Stopped" on the image stage and the record "10".
      // The next case stops a little later and expects "Finished" and "11".
      At([] { return ImageBuildRunning(); }, [] { DVD_KEL_main().Command2()->click(); });
      break;
    case StopAt::ImagePause:
      // Stage number 3 also holds while the image is being built. Label8 at "Finished" narrows it
      // to the pause between the finished image and the first disc.
      At([] { return DVD_KEL_main().Processing_ID_number == 3 && DVD_KEL_main().Label8()->Caption() == kFinished; },
         [] { DVD_KEL_main().Command2()->click(); });
      break;
    default:
      break;
  }
  // RunWholeJob would carry the job past "Start", so this case makes a single press and then stops
  // by hand.
  if (s.stop == StopAt::Start) {
    Press();
    // Fatal, because a Stop pressed at any other point would make the checks below speak of a
    // different case.
    ASSERT_EQ(m.Command1()->Caption(), "Start");
    m.Command2()->click();
    EXPECT_EQ(m.Label1()->Caption(), "End_Enc_B");
  } else {
    RunWholeJob();
  }

  // The parameter is const and the work folder is known only at run time, so the marker is
  // replaced in a copy.
  Texts boxes = s.boxes;
  for (std::string& b : boxes)
    if (size_t at = b.find("{work}"); at != std::string::npos) b.replace(at, 6, WorkWin());
  EXPECT_EQ(BoxTexts(), boxes);
  EXPECT_EQ(StageTexts(), s.stages);
  // Guards the comparison too: a string must not be compared with a null pointer.
  if (s.work) {
    EXPECT_EQ(m.StatusBar2()->SimpleText(), s.work);
  }
  EXPECT_EQ(WrittenDiscs().size(), s.discs);
  EXPECT_EQ(NewLogKinds(), s.log);
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_TRUE(m.Command1()->isEnabled());
  EXPECT_EQ(m.Command2()->isEnabled(), s.stopEnabled);
  EXPECT_EQ(m.Freeze_exit, vbFalse);
  EXPECT_EQ(m.Start_ready, vbFalse);
  EXPECT_EQ(m.New_job_begin, vbFalse);
  // The count of discs done goes back to zero and the count to do returns to the chosen number,
  // even when the job ended early: copies = 3 with a No at disc 1 still ends at 3. A second job
  // can then start without choosing the options again.
  EXPECT_EQ(UDF_COPY_state().real_copy_num_new, 0);
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_new, s.options.copies);
  // The bar and the label under it as the window starts: nothing of a finished stage.
  EXPECT_EQ(m.ProgressBar1()->Value(), 0);
  EXPECT_EQ(m.ProgressBar1()->Max(), 100);
  EXPECT_TRUE(m.ProgressBar1()->Visible());
  // Accepts an empty caption as well as one made of spaces; the caption is printed when something
  // else is left in it.
  EXPECT_EQ(m.Label10()->Caption().find_first_not_of(' '), std::string::npos) << m.Label10()->Caption();
  if (s.check) s.check(paths);
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

// A copy session writes the chosen image once per copy, with no confirmation
// and no recording, and counts only the written discs.
TEST_F(JobTest, CopySessionWritesEveryCopyOfTheChosenImage) {
  auto& m = DVD_KEL_main();
  const std::string image = Tmp() + "/Earlier.dvi";
  WriteTinyDiscImage(image, 300);
  // One copy in the options against two in the session: prompts that read "of 2" show that the
  // session's own count is used.
  Choose({.copies = 1});
  // The session is set up directly in the shared state, without the copy dialog: the flag, the
  // image's Windows name, both counts and the button's caption are put in place before the press.
  Keep_copy_info_state().DVD_copy_flag = vbTrue;
  Keep_copy_info_state().DVD_copy_file_name = Win(image);
  UDF_COPY_state().Copy_dvd_disc_mum_keep = UDF_COPY_state().Copy_dvd_disc_mum = 2;
  m.Command1()->SetCaption("Copy");
  Answer(vb::vbYes);
  Answer(vb::vbYes);
  Press();
  EXPECT_EQ(BoxTexts(), (Texts{kDisc + "1 of 2", kDisc + "2 of 2"}));
  const std::vector<std::string> discs = WrittenDiscs();
  ASSERT_EQ(discs.size(), 2u);
  for (const std::string& d : discs) EXPECT_EQ(fs::file_size(d), fs::file_size(image));
  // No "11" here, because the session builds no image and adds just one record for each written
  // disc.
  EXPECT_EQ(NewLogKinds(), (Texts{"01", "01"}));
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbFalse);
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_EQ(m.Freeze_exit, vbFalse);
  EXPECT_EQ(m.write_only_flag, vbFalse);
}

// A copy session whose production log cannot be opened writes nothing: the
// operator is told which file it is, the windows say that no disc was written,
// and the session ends as any other ended job does.
TEST_F(JobTest, CopySessionWithALogThatCannotBeOpenedWritesNoDisc) {
  auto& m = DVD_KEL_main();
  const std::string image = Tmp() + "/Earlier.dvi";
  std::ofstream(image) << std::string(2048 * 300, 'd');
  const std::string log = Home() + "/drive_c/SDSCT104";
  fs::remove(log);
  // A FIFO with no reader makes a plain open for writing wait without end, so this also shows that
  // the station does not hang on its log. The old file is removed first because mkfifo fails on an
  // existing name.
  ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
  Choose({.copies = 1});
  Keep_copy_info_state().DVD_copy_flag = vbTrue;
  Keep_copy_info_state().DVD_copy_file_name = Win(image);
  UDF_COPY_state().Copy_dvd_disc_mum_keep = UDF_COPY_state().Copy_dvd_disc_mum = 2;
  // The one box expected is the message about the log. No Yes is queued because no disc may be
  // asked for.
  Answer(vb::vbOK);
  m.Command1()->SetCaption("Copy");
  Press();
  EXPECT_EQ(BoxTexts(), Texts{kLogUnusable});
  EXPECT_EQ(m.Label9()->Caption(), "Stopped");
  EXPECT_EQ(m.StatusBar2()->SimpleText(), kNoDiscWritten);
  EXPECT_TRUE(WrittenDiscs().empty());
  EXPECT_EQ(UDF_COPY_state().real_copy_num, 0) << "no disc counted";
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbFalse);
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_EQ(m.Freeze_exit, vbFalse);
  // Clears the file name along with the flag, as this state is shared and would outlast the test.
  Keep_copy_info_state() = {};
}

// While the operator decides, neither a second press nor a close can act.
TEST_F(JobTest, TheConfirmationHoldsTheMainButtonAndTheClose) {
  auto& m = DVD_KEL_main();
  Choose({});
  // Without this flag the test would pass unnoticed if the window never appeared, since the checks
  // inside the watcher would not run.
  bool seen = false;
  At([] { return Confirm_message().IsLoaded() && Confirm_message().Visible(); },
     [&] {
       seen = true;
       EXPECT_FALSE(m.Command1()->isEnabled());
       EXPECT_FALSE(m.Unload());
       // No confirmation answer was queued, so this click is what closes the window and lets the
       // press return.
       Confirm_message().Command2()->click();
     });
  Press();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(m.IsLoaded());
  EXPECT_TRUE(m.Command1()->isEnabled());
  EXPECT_EQ(m.Freeze_exit, vbFalse);
}

// An encoder that never starts recording, or never stops, cannot hold "Stop"
// for ever: the wait ends with its error and the station is idle again; one
// left recording is ended and started anew.
TEST_F(JobTest, StopAtStartGivesUpOnAnEncoderThatDoesNotAnswer) {
  auto& m = DVD_KEL_main();
  for (const char* hang : {"hang ManualStart", "hang EncodeStop"}) {
    SCOPED_TRACE(hang);
    // Each round drops the previous encoder and starts one with its own setting, so the second
    // hang is not tested on a program still set up for the first.
    ForgetEncoderProgramForTests();
    EncoderSettings(hang);
    StartEncoder();
    Choose({});
    AnswerConfirmation(1);
    Answer(vb::vbYes);
    Press();
    ASSERT_EQ(m.Command1()->Caption(), "Start");
    m.Command2()->click();
    // Both hangs must end in the same error: one encoder never begins the recording that Stop
    // waits for, the other never ends it.
    EXPECT_EQ(m.StatusBar2()->SimpleText(), "Error: KQ-controller does not answer");
    EXPECT_EQ(m.Command1()->Caption(), "New job");
    EXPECT_EQ(m.Start_ready, vbFalse);
    EXPECT_EQ(m.Freeze_exit, vbFalse);
    // Giving up must not cost the station its encoder: the program is running after the error, and
    // its state text no longer reads as recording.
    EXPECT_TRUE(EncoderProgramRunning());
    EXPECT_NE(m.Label1()->Caption(), "Encoding_B");
  }
}

}  // namespace
