// The disc writing stage on a scripted recorder: state sequences and answers
// against Label9, the work-status line, the log records, the counters and the
// tray.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "production/DVD_DLL_Example.h"
#include "production/New_writer.h"
#include "production/RecordingStatus.h"
#include "production_fixture.h"

namespace fs = std::filesystem;

namespace {

using Polls = std::vector<Poll>;
// Follows the result sentence in the closing line. The test write row spells its line out instead,
// because its text has two spaces after "and".
constexpr const char* kRunning = " and DVD-R drive is running, Please wait...";
// The retry question for a job of one copy. Answer 6 is Yes and starts another attempt, 7 is No
// and leaves the disc as not completed.
constexpr const char* kRetry =
    "Writing failed! Ensure a blank DVD-R disc is inserted into the drive! Do you want try again? Disc:1 of 1";

// Fixture with the drive list loaded and one disc already in hand, so a plain Run asks for no
// disc. The table tests call TearDown and SetUp by hand for each row, because the framework sets
// up only once per test and rows would otherwise share the log, the counters and the shown boxes.
class WriteStageTest : public ProductionTest {
protected:
  void SetUp() override {
    ProductionTest::SetUp();
    DVD_DLL_Example().Load();
    // Cleared after the Load, so the exact call lists compared below begin with the stage's own
    // calls.
    recorder.calls.clear();
    // The only copy of a new job, asked for by the runner before the recording.
    InHand(1, 1);
  }

  // Disc `disc` of a new job of `copies`, asked for and taken.
  static void InHand(int32_t disc, int32_t copies, bool counted = false) {
    // The plan decides whether the stage prompts. With inHand true it works on plan.disc and asks
    // nothing; with inHand false plan.disc is the disc already done and the stage asks for the
    // next one. Assigning a fresh state first keeps flags such as declined from carrying over.
    auto& plan = Job_discs();
    plan = JobDiscsState{};
    plan.kind = JobDiscsState::NewJob;
    plan.copies = copies;
    plan.write = true;
    plan.disc = disc;
    plan.inHand = true;
    // False means the first action on this disc still has to move the job counters, true that an
    // earlier action has done so.
    plan.counted = counted;
    // The total in the "Disc:n of m" texts of a new job comes from this counter, so it must agree
    // with plan.copies.
    UDF_COPY_state().Copy_dvd_disc_mum_keep_new = copies;
  }

  // RunWriteStage takes its action from Process_ID: 1 is a test write, 2 a verification, 3 a real
  // write. The status form reads the same field to choose between Testing, Writing and Verifying,
  // so it has to be set before the call.
  StageOutcome Run(int action) {
    DVD_KEL_main_state().Process_ID = action;
    return RunWriteStage();
  }

  // The line shown while the drive winds down after the action.
  std::string ClosingLine() const {
    // Searched from the end, since the stage finishes by writing a blank line after the closing
    // one. Both fragments are needed: "DVD-R drive is running, Please wait..." is shown too, but
    // has no " and ".
    for (auto it = Report().work.rbegin(); it != Report().work.rend(); ++it)
      if (it->find(" and ") != std::string::npos && it->find("Please wait...") != std::string::npos) return *it;
    return {};
  }
  // The records added since the fixture seeded the log. A record reads "01:1" for the first disc
  // written, "00:1" for the first failed write; each kind has its own running number.
  std::vector<std::string> NewRecords() const {
    auto all = LogRecords();
    return {all.begin() + long(seedRecords_), all.end()};
  }
};

TEST_F(WriteStageTest, OneDiscOutcomes) {
  // An Attempt is the start result and the states polled after it. State 2 is lead-in, 4 writing
  // with its percentage, 3 lead-out, 5 finished, 6 verifying, 7 verified, and a negative state is
  // a failure code. In "failed part way" the start gives 1, the polls go 2, 40%, -22, the closing
  // line says "Recording failed!", answer 7 declines the retry and "00:1" is logged.
  struct Case {
    const char* name;
    int action;
    std::vector<Attempt> records, verifies;
    std::vector<int> answers;
    std::string label9, closing;
    std::vector<std::string> logged;   // new log records
    // An empty list means the calls are not compared, not that none are expected. Where they are
    // listed, a successful write or test ends with two ejects, a failed write or a verification
    // with one.
    std::vector<std::string> calls;    // tray, start and cancel calls
  } cases[] = {
      {"written", 3, {{1, {{2}, {4, 30}, {4, 70}, {3}, {5}}}}, {}, {},
       "Finished", std::string("DVD-R disc has been written successfully!") + kRunning, {"01:1"},
       {"load 0", "record 0 C:\\Work\\movie.dvi", "eject 0", "eject 0"}},
      {"failed part way keeps its code", 3, {{1, {{2}, {4, 40}, {-22}}}}, {}, {7},
       "Not completed", std::string("Operation failed Recording failed!") + kRunning, {"00:1"},
       {"load 0", "record 0 C:\\Work\\movie.dvi", "eject 0"}},
      {"start code -5", 3, {{-5, {}}}, {}, {7},
       "Not completed", std::string("Operation failed Failed to start writing thread!") + kRunning, {"00:1"},
       {"load 0", "record 0 C:\\Work\\movie.dvi", "eject 0"}},
      {"start result 0 is no start", 3, {{0, {{5}}}}, {}, {7},
       "Not completed", std::string("Operation failed Operation failed!") + kRunning, {"00:1"}, {}},
      {"start code 2 is a plain failure", 3, {{2, {}}}, {}, {7},
       "Not completed", std::string("Operation failedOperation failed!") + kRunning, {"00:1"}, {}},
      {"start code -28 is a plain failure", 3, {{-28, {}}}, {}, {7},
       "Not completed", std::string("Operation failedOperation failed!") + kRunning, {"00:1"}, {}},
      {"no lead-in: not followed, only the last state counts", 3, {{1, {{4, 50}, {4, 50}}}}, {}, {7},
       "Not completed", std::string("Operation failed Operation failed!") + kRunning, {"00:1"}, {}},
      {"retry after a failure, then written", 3, {{-3, {}}, {1, {{2}, {4, 90}, {5}}}}, {}, {6},
       "Finished", std::string("DVD-R disc has been written successfully!") + kRunning, {"00:1", "01:1"},
       {"load 0", "record 0 C:\\Work\\movie.dvi", "eject 0", "load 0", "record 0 C:\\Work\\movie.dvi", "eject 0",
        "eject 0"}},
      {"test write", 1, {{1, {{2}, {4, 50}, {5}}}}, {}, {},
       "Finished", "DVD-R disc has been tested successfully! and  DVD-R drive is running, Please wait...", {},
       {"load 0", "test 0 C:\\Work\\movie.dvi", "eject 0", "eject 0"}},
      {"verified", 2, {}, {{1, {{6}, {6, 40}, {6, 80}, {7}}}}, {},
       "Finished", std::string("DVD-R disc has been verified successfully!") + kRunning, {},
       {"load 0", "verify 0 C:\\Work\\movie.dvi", "eject 0"}},
      {"verify whose first state is a code", 2, {}, {{1, {{-25}}}}, {},
       "Not completed", std::string("Operation failed Verify failed!") + kRunning, {}, {}},
      {"verify whose first state is idle", 2, {}, {{1, {{0}}}}, {},
       "Not completed", std::string("Operation failed Operation failed!") + kRunning, {}, {}},
      {"verify that fails", 2, {}, {{1, {{6}, {6, 50}, {-25}}}}, {},
       "Not completed", std::string("Operation failed Operation failed!") + kRunning, {}, {}},
  };
  // Each row needs a freshly seeded log, as its expected record numbers start again at 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    recorder.records.assign(c.records.begin(), c.records.end());
    recorder.verifies.assign(c.verifies.begin(), c.verifies.end());
    // Answers are queued before the run because the boxes come up, and are answered, inside
    // RunWriteStage.
    for (int a : c.answers) Answer(a);
    // Done means the stage ran to its end, not that the disc is good: a failed write whose retry
    // is declined is Done as well. Refused and Failed are kept for a disc that is not started and
    // for an internal error.
    EXPECT_EQ(Run(c.action), StageOutcome::Done);
    EXPECT_EQ(Report().stage4.back(), c.label9);
    EXPECT_EQ(ClosingLine(), c.closing);
    EXPECT_EQ(Report().work.back(), " ");
    EXPECT_EQ(NewRecords(), c.logged);
    if (!c.calls.empty()) {
      EXPECT_EQ(recorder.calls, c.calls);
    }
    EXPECT_EQ(script_.answers.size(), 0u) << "every scripted answer was asked for";
    // Rows that decline at once must have shown the retry question and nothing else. The row that
    // retries answers 6 first and is left out.
    if (!c.answers.empty() && c.answers[0] == 7) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{kRetry});
    }
    EXPECT_EQ(DVD_KEL_main_state().exit_code, -1);
    EXPECT_EQ(DVD_KEL_main_state().end_processing, vbFalse);
    EXPECT_FALSE(RecordingStatus().IsLoaded());
    // 10 s before a test or write (40 s before a verification), 2 s after it, 2 s at the end.
    EXPECT_EQ(Console().delays.front(), c.action == 2 ? 40000 : 10000);
  }
}

TEST_F(WriteStageTest, ProgressTextsAndTotals) {
  // These counters are set before InHand, which replaces the plan and the total but leaves them
  // alone. Disc 2 with a total of 3 gives "Disc:2 of 3".
  UDF_COPY_state().real_copy_num_new = 2;
  UDF_COPY_state().Copy_dvd_disc_mum_new = 1;
  InHand(2, 3, true);  // taken and counted at an earlier action of this disc
  // The percentage 37 is polled twice, yet its line may appear once, because only a rise writes a
  // new one.
  recorder.records = {{1, {{2}, {4, 37}, {4, 37}, {4, 80}, {3}, {3}, {5}}}};
  Run(3);
  const auto& w = Report().work;
  // Looks for the whole line anywhere in the work texts; their order is not checked.
  auto has = [&](const std::string& t) { return std::find(w.begin(), w.end(), t) != w.end(); };
  EXPECT_TRUE(has("DVD-R drive is running, Please wait..."));
  EXPECT_TRUE(has("Writing..."));
  EXPECT_TRUE(has("Performing Lead In, this will take serveral minutes."));
  EXPECT_TRUE(has("Writing, 37% complete...      Disc:2 of 3"));
  EXPECT_EQ(std::count(w.begin(), w.end(), "Writing, 37% complete...      Disc:2 of 3"), 1) << "shown once per rise";
  EXPECT_TRUE(has("Writing, 80% complete...      Disc:2 of 3"));
  EXPECT_TRUE(has("Performing Lead Out, this will take several minutes."));
  EXPECT_EQ(Console().burned, " 1");
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_new, 1) << "a disc is counted once";

  // A test write shows no disc numbers; the last disc shows the total twice.
  TearDown();
  SetUp();
  DVD_KEL_main_state().Process_ID = 1;
  int32_t p = 12;
  RecordingStatus().Load();
  // Called directly, without the stage, to see the wording for an action. In a test write the work
  // line says Testing while the form's own caption still says Recording.
  RecordingStatus().UpdateUDAStatus(p);
  EXPECT_EQ(Report().work.back(), "Testing, 12% complete...");
  EXPECT_EQ(RecordingStatus().Status()->Caption(), "Recording, 12% complete...");
  EXPECT_EQ(Report().value, 12);
  DVD_KEL_main_state().Process_ID = 2;
  // The number of a job's last disc has already gone back to 0 while that disc is in work. A 0 is
  // therefore shown as the total: 0 with a total of 3 reads "Disc:3 of 3".
  UDF_COPY_state().real_copy_num_new = 0;
  UDF_COPY_state().Copy_dvd_disc_mum_keep_new = 3;
  RecordingStatus().UpdateUDAStatus(p);
  EXPECT_EQ(Report().work.back(), "Verifying, 12% complete...      Disc:3 of 3");
}

TEST_F(WriteStageTest, CancelRules) {
  // The third value of a Poll presses Cancel at that poll, and cancelResults holds the library's
  // reply to each cancel call, 1 for accepted and 0 for refused. In the refused row Cancel is
  // pressed once at 20%, the first Yes gets 0, the question returns, the second Yes gets 1, and
  // the last answer, 7, goes to the retry box.
  struct Case {
    const char* name;
    int action;
    Polls polls;
    std::vector<int> answers;
    std::vector<int32_t> cancelResults;
    std::vector<std::string> boxes;
    std::string label9;
    // Counts the calls made to the library, including those it refuses, so the refused row expects
    // 2.
    int cancels;
  } cases[] = {
      {"refused in lead-in", 3, {{2, 0, true}, {2}, {4, 50}, {5}}, {1}, {},
       {"You can't cancel during the lead-in period."}, "Finished", 0},
      {"refused in lead-out", 3, {{2}, {4, 50}, {3, 0, true}, {3}, {5}}, {1}, {},
       {"You can't cancel during the lead-out period."}, "Finished", 0},
      {"No lets the writing go on", 3, {{2}, {4, 10}, {4, 20, true}, {4, 60}, {5}}, {7}, {},
       {"Your DVD disc will be damaged if you select <Yes>, Are you sure?"}, "Finished", 0},
      {"Yes cancels", 3, {{2}, {4, 10}, {4, 20, true}, {4, 30}}, {6, 7}, {1},
       {"Your DVD disc will be damaged if you select <Yes>, Are you sure?", kRetry}, "Not completed", 1},
      {"a cancel the library refuses is asked again", 3, {{2}, {4, 10}, {4, 20, true}, {4, 30}}, {6, 6, 7},
       {0, 1},
       {"Your DVD disc will be damaged if you select <Yes>, Are you sure?",
        "Your DVD disc will be damaged if you select <Yes>, Are you sure?", kRetry},
       "Not completed", 2},
      {"a verify is cancelled without a question", 2, {{6}, {6, 10}, {6, 20, true}, {6, 30}}, {}, {1}, {},
       "Not completed", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // A verification reads its own script. Both kinds start with 1, so every row gets as far as
    // its polls.
    if (c.action == 2) recorder.verifies = {{1, c.polls}};
    else recorder.records = {{1, c.polls}};
    recorder.cancelResults.assign(c.cancelResults.begin(), c.cancelResults.end());
    for (int a : c.answers) Answer(a);
    Run(c.action);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Report().stage4.back(), c.label9);
    EXPECT_EQ(std::count_if(recorder.calls.begin(), recorder.calls.end(),
                            [](const std::string& s) { return s.rfind("cancel", 0) == 0; }),
              c.cancels);
  }
  TearDown();
  SetUp();

  // Stop during the wait before the operation is lost when the status form loads.
  recorder.records = {{1, {{2}, {4, 50}, {5}}}};
  // The 10000 ms delay is the one before a write, so the flag is raised before the first poll. Had
  // it survived, the lead-in would have answered it with a box.
  Console().onDelay = [](int ms) {
    if (ms == 10000) RecordingStatus().bCancel = vbTrue;
  };
  Run(3);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Report().stage4.back(), "Finished");
}

// A recorder that cannot be queried once its recording runs: the recording is
// cancelled before the box holds the station; one the library cannot cancel
// counts as it ends.
TEST_F(WriteStageTest, UnqueryableRecorder) {
  // The cancel reply decides how the write ends. With 1 it is a failed write at once; with 0 the
  // polls are followed to their end, so 60%, 3, 5 logs "01:1" and 60%, -22 logs "00:1".
  struct Case {
    const char* name;
    std::vector<int32_t> cancelResults;
    Polls polls;
    std::vector<int> answers;
    std::vector<std::string> boxes, calls, logged;
    std::string label9;
  } cases[] = {
      {"cancelled: a failed write", {1}, {{2}, {4, 10}}, {1, 7}, {"Unable to query recorder!", kRetry},
       {"load 0", "record 0 C:\\Work\\movie.dvi", "cancel", "eject 0"}, {"00:1"}, "Not completed"},
      {"not cancelled and finished: written", {0}, {{4, 60}, {3}, {5}}, {1}, {"Unable to query recorder!"},
       {"load 0", "record 0 C:\\Work\\movie.dvi", "cancel", "eject 0", "eject 0"}, {"01:1"}, "Finished"},
      {"not cancelled and failed", {0}, {{4, 60}, {-22}}, {1, 7}, {"Unable to query recorder!", kRetry},
       {"load 0", "record 0 C:\\Work\\movie.dvi", "cancel", "eject 0"}, {"00:1"}, "Not completed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    recorder.records = {{1, c.polls}};
    // Set after SetUp, whose Load has already filled the drive list, so a drive is selected and
    // the recording can start.
    recorder.infoResult = 0;
    recorder.cancelResults.assign(c.cancelResults.begin(), c.cancelResults.end());
    std::vector<std::string> callsAtBox;
    // Boxes and recorder calls are kept in separate lists, so neither shows which came first.
    // Copying the calls at the moment the box is answered ties the two together.
    script_.onBoxAnswered = [&](const vb::ShownBox& box, int) {
      if (box.text == "Unable to query recorder!") callsAtBox = recorder.calls;
    };
    for (int a : c.answers) Answer(a);
    Run(3);
    // The hook refers to callsAtBox, which lives for one row only, so it is dropped before the row
    // ends.
    script_.onBoxAnswered = nullptr;
    EXPECT_EQ(BoxTexts(), c.boxes);
    // Stops here when the box never came, since back() on an empty vector is undefined.
    ASSERT_FALSE(callsAtBox.empty());
    EXPECT_EQ(callsAtBox.back(), "cancel") << "the cancel comes before the box";
    EXPECT_EQ(recorder.calls, c.calls);
    EXPECT_EQ(Report().stage4.back(), c.label9);
    EXPECT_EQ(NewRecords(), c.logged);
  }
}

// A copy session asks for disc 1 to M of its own, whatever a new job's
// counters say, and ends at its last disc or at the first No.
TEST_F(WriteStageTest, CopySessionOfThreeDiscs) {
  auto& copies = UDF_COPY_state();
  auto& session = Keep_copy_info_state();
  std::string image;
  // Arms a session of three copies with `done` of them finished, leaving inHand false so that the
  // next Run asks for disc done + 1. For begin(2) one disc is left and the prompt reads "Disc:3 of
  // 3". It must follow SetUp, which puts a new job in the plan.
  auto begin = [&](int32_t done) {
    image = Tmp() + "/earlier.dvi";
    WriteTinyDiscImage(image);
    auto& plan = Job_discs();
    plan = JobDiscsState{};
    plan.kind = JobDiscsState::CopySession;
    plan.copies = 3;
    plan.write = true;
    plan.disc = done;
    session.DVD_copy_flag = vbTrue;
    session.DVD_copy_file_name = Win(image);
    copies.Copy_dvd_disc_mum = 3 - done;
    copies.Copy_dvd_disc_mum_keep = 3;
    copies.real_copy_num = done;
    Advanced_table_state().temp_check2 = 1;
  };
  begin(0);
  // A new job's leftovers: they neither ask nor count here.
  copies.real_copy_num_new = 1;
  // A stage that took its total from these would show "of 2" in the progress lines below instead
  // of "of 3".
  copies.Copy_dvd_disc_mum_new = copies.Copy_dvd_disc_mum_keep_new = 2;
  std::vector<std::string> progress;
  // The three discs share one station without a new SetUp, so the log numbers, the boxes and the
  // session's counters run on from disc to disc.
  for (int disc = 1; disc <= 3; ++disc) {
    SCOPED_TRACE(disc);
    ASSERT_EQ(session.DVD_copy_flag, vbTrue);
    recorder.records = {{1, {{2}, {4, 50}, {4, 50}, {5}}}};
    Answer(6);
    EXPECT_EQ(Run(3), StageOutcome::Done);
    // Run marks the disc as in hand once it is taken. Left true, the next Run would treat it as
    // the same disc and ask for nothing.
    Job_discs().inHand = false;  // the runner's part: the disc's actions are done
    EXPECT_EQ(BoxTexts().back(), "Ensure a blank DVD-R disc is inserted into the drive! Disc:" + std::to_string(disc) + " of 3");
    EXPECT_EQ(copies.Copy_dvd_disc_mum, 3 - disc);
    EXPECT_EQ(copies.real_copy_num, disc == 3 ? 0 : disc) << "the last disc's number is back to 0";
    // The comma in the prefix matters: "Writing..." is shown too and must not be picked. The texts
    // are cleared after each disc so that the search finds that disc's own line.
    progress.push_back(Report().work[std::find_if(Report().work.begin(), Report().work.end(), [](auto& t) {
                                        return t.rfind("Writing, ", 0) == 0;
                                      }) - Report().work.begin()]);
    Report().work.clear();
  }
  EXPECT_EQ(BoxTexts().size(), 3u);
  EXPECT_EQ(ImageFileName, Win(image));
  EXPECT_EQ(progress, (std::vector<std::string>{"Writing, 50% complete...      Disc:1 of 3",
                                                 "Writing, 50% complete...      Disc:2 of 3",
                                                 "Writing, 50% complete...      Disc:3 of 3"}));
  EXPECT_EQ(session.DVD_copy_flag, vbFalse) << "the session ends after its last disc";
  EXPECT_EQ(copies.real_copy_num_new, 1);
  EXPECT_EQ(copies.Copy_dvd_disc_mum_new, 2);
  EXPECT_EQ(NewRecords(), (std::vector<std::string>{"01:1", "01:2", "01:3"}));

  // The last disc fails twice: both retry boxes number it 3 of 3, and the
  // session lasts until its retries end.
  TearDown();
  SetUp();
  begin(2);
  // Both attempts fail at their start. The answers are Yes to the disc prompt, Yes to the first
  // retry and No to the second.
  recorder.records = {{-22, {}}, {-22, {}}};
  for (int a : {6, 6, 7}) Answer(a);
  std::vector<Flag> armedAtRetry;
  // The session flag is read while each retry box is up, because after Run it is false either way.
  // The prefix keeps the disc prompt out of the list.
  script_.onBoxAnswered = [&](const vb::ShownBox& box, int) {
    if (box.text.rfind("Writing failed!", 0) == 0) armedAtRetry.push_back(session.DVD_copy_flag);
  };
  EXPECT_EQ(Run(3), StageOutcome::Done);
  script_.onBoxAnswered = nullptr;
  const std::string retry =
      "Writing failed! Ensure a blank DVD-R disc is inserted into the drive! Do you want try again? Disc:3 of 3";
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Ensure a blank DVD-R disc is inserted into the drive! Disc:3 of 3", retry, retry}));
  EXPECT_EQ(armedAtRetry, (std::vector<Flag>{vbTrue, vbTrue}));
  EXPECT_EQ(session.DVD_copy_flag, vbFalse);
  EXPECT_EQ(NewRecords(), (std::vector<std::string>{"00:1", "00:2"}));

  // No at the disc prompt ends the session: nothing written or logged.
  TearDown();
  SetUp();
  begin(1);
  Answer(7);
  // One disc was done and two were left. The No drops both, so the count goes to 0 and the
  // recorder is not even asked to load.
  EXPECT_EQ(Run(3), StageOutcome::Refused);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ensure a blank DVD-R disc is inserted into the drive! Disc:2 of 3"});
  EXPECT_EQ(Report().stage4.back(), "Stopped");
  EXPECT_EQ(session.DVD_copy_flag, vbFalse);
  EXPECT_EQ(copies.Copy_dvd_disc_mum, 0);
  EXPECT_EQ(Advanced_table_state().temp_check2, 0);
  EXPECT_TRUE(Job_discs().declined);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(NewRecords().empty());

  // An image that cannot be opened when a disc is due ends the session with
  // its message: no blank disc is asked for, no failed write is logged.
  for (const char* name : {"notes.dvi", "folder.dvi", "gone.dvi"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    begin(0);
    const std::string bad = Tmp() + "/" + name;
    // The text file is 300 x 2048 = 614400 bytes, a whole number of DVD sectors, so it is its
    // content and not an odd size that rules it out. The name "gone" is never created.
    if (bad.find("notes") != std::string::npos) std::ofstream(bad) << std::string(300 * 2048, 't');
    if (bad.find("folder") != std::string::npos) fs::create_directories(bad);
    session.DVD_copy_file_name = Win(bad);
    Answer(1);
    EXPECT_EQ(Run(3), StageOutcome::Refused);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The DVD image file " + Win(bad) +
                                                   " can not be opened, no disc has been written!"});
    EXPECT_EQ(script_.log.back().style, 48);
    EXPECT_EQ(session.DVD_copy_flag, vbFalse);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(NewRecords().empty());
  }
}

// A new job's discs: each asked for once before its first action and counted
// once, whichever actions it has; the last one readies the counters for the
// next job at once.
TEST_F(WriteStageTest, NewJobPromptsAndCounts) {
  auto& main = DVD_KEL_main_state();
  auto& copies = UDF_COPY_state();
  auto& props = Advanced_table_state();
  // realAfter and toBeginAfter must hold after each action of the row, not just the last: the
  // first action moves the counters and the later ones leave them. Disc 2 of 3 goes from 1 done
  // and 2 to begin to 2 and 1. Disc 2 of 2 is the last, so the number returns to 0 and the count
  // to the full 2.
  struct Case {
    const char* name;
    int32_t disc, copies;      // the runner's disc 1 in hand, or the disc done before
    bool inHand;
    std::vector<int> actions;  // this disc's calls, in order
    std::vector<std::string> boxes;
    int32_t realAfter, toBeginAfter;
    Flag beginAfter;
  } cases[] = {
      {"the runner's disc 1 of 2, tested, written, verified", 1, 2, true, {1, 3, 2}, {}, 1, 1, vbTrue},
      {"disc 2 of 2, written and verified: counted once", 1, 2, false, {3, 2},
       {"Ensure a blank DVD-R disc is inserted into the drive! Disc:2 of 2"}, 0, 2, vbFalse},
      {"disc 2 of 3, tested and written", 1, 3, false, {1, 3},
       {"Ensure a blank DVD-R disc is inserted into the drive! Disc:2 of 3"}, 2, 1, vbTrue},
      {"the only copy, tested before its write", 1, 1, true, {1, 3}, {}, 0, 1, vbFalse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    InHand(c.disc, c.copies);
    Job_discs().inHand = c.inHand;
    props.temp_check1 = 1;
    copies.real_copy_num_new = c.disc;
    // A disc in hand is not yet counted, so all copies are still to begin; otherwise the finished
    // discs are taken off.
    copies.Copy_dvd_disc_mum_new = c.inHand ? c.copies : c.copies - c.disc;
    for (size_t i = 0; i < c.boxes.size(); ++i) Answer(6);
    for (int action : c.actions) {
      // Both scripts are added whichever action runs, since an action uses just one of them. All
      // are successes, so a leftover one serves a later action equally well.
      recorder.records.push_back({1, {{2}, {4, 50}, {5}}});
      recorder.verifies.push_back({1, {{6}, {6, 50}, {7}}});
      EXPECT_EQ(Run(action), StageOutcome::Done) << action;
      EXPECT_EQ(copies.real_copy_num_new, c.realAfter) << action;
      EXPECT_EQ(copies.Copy_dvd_disc_mum_new, c.toBeginAfter) << action;
    }
    EXPECT_EQ(BoxTexts(), c.boxes);
    // New_job_begin stays true while the job has discs left and is false once its last disc is
    // taken.
    EXPECT_EQ(main.New_job_begin, c.beginAfter);
    // Test writes and verifications add no record, so even the row with all three actions logs
    // one.
    EXPECT_EQ(NewRecords().size(), 1u) << "one write";
  }

  // No at the prompt: the counters go back, nothing is written, the disc is declined.
  TearDown();
  SetUp();
  // Disc 1 of 2 is done and disc 2 is due. The No brings the counters to 2 and 0, the same values
  // that a finished last disc leaves.
  InHand(1, 2);
  Job_discs().inHand = false;
  props.DVD_write_flag_M = vbTrue;
  copies.real_copy_num_new = 1;
  copies.Copy_dvd_disc_mum_new = 1;
  Answer(7);
  EXPECT_EQ(Run(3), StageOutcome::Refused);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ensure a blank DVD-R disc is inserted into the drive! Disc:2 of 2"});
  EXPECT_EQ(Report().stage4.back(), "Stopped");
  EXPECT_EQ(copies.Copy_dvd_disc_mum_new, 2);
  EXPECT_EQ(copies.real_copy_num_new, 0);
  EXPECT_EQ(props.DVD_write_flag_M, vbTrue);
  EXPECT_TRUE(Job_discs().declined);
  // One copy is still unwritten, but the declined flag alone ends the job's discs.
  EXPECT_FALSE(Job_discs().MoreDiscs());
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(NewRecords().empty());
}

TEST_F(WriteStageTest, RecorderSelection) {
  struct Case {
    const char* name;
    std::vector<Drive> drives;
    Flag noDrive;
    std::vector<std::string> boxes;
    std::vector<std::string> texts;
    // The drive's own number, not its row in the list: when drive 0 cannot be queried, drive 1
    // fills the first row and the index is still 1. A -1 skips the check, as nothing can be
    // selected.
    int32_t index;
  } cases[] = {
      {"none counted", {}, vbTrue, {"No Drives were detected!"}, {}, -1},
      {"counted but none answers", {{.result = 0, .raw = {}}, {.result = 0, .raw = {}}}, vbTrue, {"No Drives were detected!"}, {}, -1},
      {"the first cannot be queried",
       {{.result = 0, .raw = {}}, {.result = 1, .vendor = "ACME", .product = "DVD-R  8X", .bus = 4, .id = 3, .raw = {}}},
       vbFalse, {}, {"[4:3] ACME DVD-R  8X"}, 1},
      {"texts cut at the NUL, then trimmed",
       {{.result = 1, .vendor = "", .product = "  WRITER  ", .raw = std::string("  ACME\0junk   ", 13)}},
       vbFalse, {}, {"[0:0] ACME WRITER"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The drives are read while the form loads, so the form SetUp loaded is unloaded before the
    // list is changed. The answers are queued before the second Load, where the box appears.
    DVD_DLL_Example().Unload();
    recorder.drives = c.drives;
    for (size_t i = 0; i < c.boxes.size(); ++i) Answer(1);
    DVD_DLL_Example().Load();
    EXPECT_EQ(DVD_KEL_main_state().NO_drive_flag, c.noDrive);
    EXPECT_EQ(BoxTexts(), c.boxes);
    std::vector<std::string> texts;
    // A row reads "[bus:id] vendor product". Blanks are trimmed at the ends only, so "DVD-R  8X"
    // keeps its two inner spaces.
    for (int i = 0; i < DVD_DLL_Example().DriveList()->topLevelItemCount(); ++i)
      texts.push_back(vb::S(DVD_DLL_Example().DriveList()->topLevelItem(i)->text(0)));
    EXPECT_EQ(texts, c.texts);
    if (c.index >= 0) {
      EXPECT_EQ(SelectedDriveIndex(), c.index);
    }
  }

  // An empty list fails the stage in its trap.
  TearDown();
  SetUp();
  DVD_DLL_Example().Unload();
  recorder.drives.clear();
  // This answer is for the "No Drives were detected!" box of the Load, the next one for the
  // stage's error message.
  Answer(1);
  DVD_DLL_Example().Load();
  Answer(1);
  EXPECT_EQ(Run(3), StageOutcome::Failed);
  EXPECT_EQ(BoxTexts().back(), "Interal error Writing-001.");
  EXPECT_EQ(script_.log.back().style, 48);
  EXPECT_EQ(script_.log.back().title, "Message");
  // The global flag carries the abort beyond the returned outcome. Nothing is logged, because no
  // write was started.
  EXPECT_EQ(JobAbortFlag, -1);
  EXPECT_TRUE(NewRecords().empty());
}

}  // namespace
