// Disc accounting over whole runs of the station: the options, the copies,
// the operator's answers, jobs in a row without reopening Properties, copy
// sessions before and after new jobs and Stop at "Start" or at "Record" decide
// the disc prompts, the disc files written and the production log's records.
#include <filesystem>
#include <fstream>
#include <map>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "job_fixture.h"
#include "outside_tools.h"
#include "platform/win_paths.h"
#include "production/UDF_COPY.h"

// Each step names only what it checks; the fields it leaves out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;
constexpr int Y = vb::vbYes, N = vb::vbNo;

std::string Disc(int k, int n) {
  return "Ensure a blank DVD-R disc is inserted into the drive! Disc:" + std::to_string(k) + " of " +
         std::to_string(n);
}
std::string Retry(int k, int n) {
  return "Writing failed! Ensure a blank DVD-R disc is inserted into the drive! Do you want try again? Disc:" +
         std::to_string(k) + " of " + std::to_string(n);
}
const std::string kNewJob = "Do you want to start new job?";

struct Step {
  // A new job run to its end; one stopped while the encoder waits at "Start";
  // one stopped at its preview pause ("Record"); a copy session armed through
  // File > "Copy".
  enum Kind { Job, StopAtStart, StopAtRecord, Copy } kind = Job;
  int copies = 0;      // the copy session's count
  bool ok = false;     // the row's options taken by a Properties OK first (the first step always)
  std::vector<int> answers;  // disc prompts, retry boxes and Stop's question, in order
  Texts boxes;               // what they show (the erase question is added when the work folder holds files)
  size_t discs = 0;          // disc files written by the step
  Texts log;                 // kinds of the records it adds
  const char* writing = nullptr;  // the writing stage's status at the end, when given
};

struct Row {
  const char* name;
  JobOptions options;
  std::vector<Step> steps;
  bool readDiscs = false;    // the discs of the first step are read as DVD-Video and UDF
  std::function<void(const std::string& home)> before;
};

const Row kRows[] = {
    {.name = "WriteThreeCopies",
     .options = {.copies = 3},
     .steps = {{.answers = {Y, Y, Y}, .boxes = {Disc(1, 3), Disc(2, 3), Disc(3, 3)}, .discs = 3,
                .log = {"11", "01", "01", "01"}}},
     .readDiscs = true},
    {.name = "TestAloneTestsOneDisc",
     .options = {.copies = 2, .test = true, .write = false},
     .steps = {{.answers = {Y}, .boxes = {Disc(1, 2)}, .log = {"11"}}}},
    {.name = "TestAndWriteNoAtDisc2WritesNothingMore",
     .options = {.copies = 2, .test = true},
     .steps = {{.answers = {Y, N}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 1, .log = {"11", "01"}}}},
    {.name = "WriteAndVerifyNoAtDisc2OfThree",
     .options = {.copies = 3, .verify = true},
     // Nothing runs on the declined disc: no verification either.
     .steps = {{.answers = {Y, N}, .boxes = {Disc(1, 3), Disc(2, 3)}, .discs = 1, .log = {"11", "01"},
                .writing = "Stopped"}}},
    {.name = "WriteNoAtDisc3OfThree",
     .options = {.copies = 3},
     .steps = {{.answers = {Y, Y, N}, .boxes = {Disc(1, 3), Disc(2, 3), Disc(3, 3)}, .discs = 2,
                .log = {"11", "01", "01"}}}},
    {.name = "NoAtDisc1ThenTheSameJobAgain",
     .options = {.copies = 2},
     .steps = {{.answers = {N}, .boxes = {Disc(1, 2)}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}}}},
    {.name = "TestWriteVerifyThreeJobsInARow",
     .options = {.copies = 2, .test = true, .verify = true},
     .steps = {{.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}}}},
    {.name = "WriteAndVerifyTwoJobsInARow",
     .options = {.copies = 2, .verify = true},
     .steps = {{.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}}}},
    {.name = "TestAndWriteOneCopyTwoJobsInARow",
     .options = {.test = true},
     .steps = {{.answers = {Y}, .boxes = {Disc(1, 1)}, .discs = 1, .log = {"11", "01"}},
               {.answers = {Y}, .boxes = {Disc(1, 1)}, .discs = 1, .log = {"11", "01"}}}},
    {.name = "PreviewTwoCopiesTwoJobsInARow",
     .options = {.copies = 2, .write = false, .preview = true},
     .steps = {{.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}}}},
    {.name = "NothingChosenTwoJobsInARow",
     .options = {.write = false},
     .steps = {{.log = {"11"}}, {.log = {"11"}}}},
    {.name = "StopAtStartThenTheSameJob",
     .options = {.copies = 2},
     .steps = {{.kind = Step::StopAtStart, .answers = {Y}, .boxes = {Disc(1, 2)}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}}}},
    {.name = "CopySessionAfterNoAtDisc1",
     .options = {.copies = 2},
     .steps = {{.answers = {N}, .boxes = {Disc(1, 2)}},
               {.kind = Step::Copy, .copies = 3, .answers = {Y, Y, Y}, .boxes = {Disc(1, 3), Disc(2, 3), Disc(3, 3)},
                .discs = 3, .log = {"01", "01", "01"}}}},
    {.name = "CopySessionAfterStopAtStart",
     .options = {.copies = 2},
     .steps = {{.kind = Step::StopAtStart, .answers = {Y}, .boxes = {Disc(1, 2)}},
               {.kind = Step::Copy, .copies = 2, .answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2,
                .log = {"01", "01"}}}},
    {.name = "CopySessionAfterAPreviewAndStopEndsAtItsNo",
     .options = {.copies = 2, .write = false, .preview = true},
     .steps = {{.kind = Step::StopAtRecord, .answers = {Y}, .boxes = {kNewJob}, .log = {"11"}},
               {.kind = Step::Copy, .copies = 3, .answers = {Y, N}, .boxes = {Disc(1, 3), Disc(2, 3)}, .discs = 1,
                .log = {"01"}}}},
    // The copy dialog's OK clears the writing choices; "Preview before writing" stays.
    {.name = "RecordAfterACopySessionWritesThePreviewedImage",
     .options = {.copies = 2, .write = false, .preview = true},
     .steps = {{.kind = Step::Copy, .copies = 2, .answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2,
                .log = {"01", "01"}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2,
                .log = {"11", "01", "01"}}}},
    {.name = "CopySessionsBeforeAndAfterNewJobs",
     .options = {.copies = 2, .verify = true},
     .steps = {{.kind = Step::Copy, .copies = 1, .answers = {Y}, .boxes = {Disc(1, 1)}, .discs = 1, .log = {"01"}},
               {.ok = true, .answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2,
                .log = {"11", "01", "01"}},
               {.answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2, .log = {"11", "01", "01"}},
               {.kind = Step::Copy, .copies = 2, .answers = {Y, Y}, .boxes = {Disc(1, 2), Disc(2, 2)}, .discs = 2,
                .log = {"01", "01"}}}},
    {.name = "AFailedWriteIsLoggedPerAttempt",
     .options = {.copies = 2},
     // The drive's second disc cannot be written.
     .steps = {{.answers = {Y, Y, Y, N}, .boxes = {Disc(1, 2), Disc(2, 2), Retry(2, 2), Retry(2, 2)}, .discs = 1,
                .log = {"11", "01", "00", "00"}}},
     .before = [](const std::string& home) { fs::create_directories(home + "/Discs/disc-0002.iso"); }},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DiscAccounting : public JobTest, public ::testing::WithParamInterface<Row> {
protected:
  // Arms a copy session of `copies` discs of `image` through the copy dialog.
  void ArmCopySession(const std::string& image, int copies) {
    auto& m = DVD_KEL_main();
    m.Copy_UDF_File_Click();
    ASSERT_TRUE(UDF_COPY().Visible());
    AnswerFile(Win(image));
    UDF_COPY().Browse_Click();
    UDF_COPY().Text1()->SetText(std::to_string(copies));
    UDF_COPY().OK_Click();
    ASSERT_FALSE(UDF_COPY().IsLoaded());
    ASSERT_EQ(m.Command1()->Caption(), "Copy");
  }
};

TEST_P(DiscAccounting, EveryDiscAskedForIsWrittenAndCounted) {
  const Row& row = GetParam();
  auto& m = DVD_KEL_main();
  if (row.before) row.before(Home());
  const std::string copyImage = Tmp() + "/Earlier.dvi";
  WriteTinyDiscImage(copyImage, 300);
  AnswerConfirmation(1);

  for (size_t i = 0; i < row.steps.size(); ++i) {
    const Step& step = row.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1));
    if (i == 0 || step.ok) Choose(row.options);
    const size_t boxesBefore = BoxTexts().size(), recordsBefore = LogRecords().size();
    const size_t discsBefore = WrittenDiscs().size();
    Texts boxes = step.boxes;
    if (step.kind != Step::Copy && !fs::is_empty(WorkHost())) {
      Answer(Y);
      boxes.insert(boxes.begin(), "All your files will be erased under work directory: (" + WorkWin() + ") !?");
    }
    for (int a : step.answers) Answer(a);

    std::string image = copyImage;
    switch (step.kind) {
      case Step::Copy:
        ArmCopySession(copyImage, step.copies);
        Press();
        break;
      case Step::Job:
        RunWholeJob();
        image = win::TryToHost(ImageFileName).value_or("");
        break;
      case Step::StopAtStart: {
        Press();
        ASSERT_EQ(m.Command1()->Caption(), "Start");
        // A press during Stop's wait for the encoder would start a second job.
        bool waitSeen = false, heldDuringWait = true;
        At([&] { return m.StatusBar2()->SimpleText() == "Please wait... "; },
           [&] {
             waitSeen = true;
             heldDuringWait = !m.Command1()->isEnabled();
           });
        m.Command2()->click();
        EXPECT_TRUE(waitSeen);
        EXPECT_TRUE(heldDuringWait);
        EXPECT_TRUE(m.Command1()->isEnabled());
        break;
      }
      case Step::StopAtRecord:
        RunWholeJob(2);
        ASSERT_EQ(m.Command1()->Caption(), "Record");
        m.Command2()->click();
        break;
    }

    const Texts shown = BoxTexts();
    EXPECT_EQ(Texts(shown.begin() + long(boxesBefore), shown.end()), boxes);
    const std::vector<std::string> discs = WrittenDiscs();
    ASSERT_EQ(discs.size() - discsBefore, step.discs);
    const std::string want = Bytes(image);
    for (size_t d = discsBefore; d < discs.size(); ++d) EXPECT_TRUE(Bytes(discs[d]) == want) << discs[d];
    const Texts records = LogRecords();
    Texts kinds;
    for (size_t r = recordsBefore; r < records.size(); ++r) kinds.push_back(records[r].substr(0, 2));
    EXPECT_EQ(kinds, step.log);
    if (step.writing) {
      EXPECT_EQ(m.Label9()->Caption(), step.writing);
    }

    if (i == 0 && row.readDiscs) {
      for (size_t d = discsBefore; d < discs.size(); ++d) {
        const outside::LsdvdResult dvd = outside::Lsdvd(discs[d]);
        EXPECT_EQ(dvd.exitCode, 0) << dvd.raw;
        EXPECT_EQ(dvd.titles.size(), 1u) << dvd.raw;
        const outside::SevenZipResult udf = outside::SevenZip(discs[d]);
        EXPECT_EQ(udf.exitCode, 0) << udf.raw;
        EXPECT_TRUE(udf.problems.empty()) << udf.raw;
      }
    }

    // The station is idle and ready for the same job again.
    EXPECT_EQ(m.Command1()->Caption(), "New job");
    EXPECT_TRUE(m.Command1()->isEnabled());
    EXPECT_EQ(m.Freeze_exit, vbFalse);
    EXPECT_EQ(m.Start_ready, vbFalse);
    EXPECT_EQ(m.New_job_begin, vbFalse);
    EXPECT_FALSE(Job_discs().runsOrWaits);
    EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbFalse);
    EXPECT_EQ(UDF_COPY_state().real_copy_num_new, 0);
    EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_new, UDF_COPY_state().Copy_dvd_disc_mum_keep_new);
  }

  // Each kind's count rises by one from record to record, from the seed on.
  std::map<std::string, unsigned> last;
  const Texts records = LogRecords();
  for (size_t r = 0; r < records.size(); ++r) {
    const std::string kind = records[r].substr(0, 2);
    const unsigned count = unsigned(std::stoul(records[r].substr(3)));
    if (r >= SeedRecords() && last.count(kind)) {
      EXPECT_EQ(count, last[kind] + 1) << records[r];
    }
    last[kind] = count;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, DiscAccounting, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace
