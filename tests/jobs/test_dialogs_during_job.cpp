// The dialogs that stay open beside the main window, used while a job runs or
// waits at "Start": none of them changes the job, and the Properties dialog is
// free again as soon as the station is idle.
#include <filesystem>
#include <fstream>

#include "common/job_members.h"
#include "common/settings_state.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "job_fixture.h"
#include "platform/vb_events.h"
#include "production/UDF_COPY.h"
#include "settings/Advanced_table.h"

namespace fs = std::filesystem;

namespace {

// The copy's position follows directly after the colon, as in "Disc:1 of 2".
const std::string kDisc = "Ensure a blank DVD-R disc is inserted into the drive! Disc:";
using Texts = std::vector<std::string>;

// The operator's OK in the Properties dialog: "Write", `copies` copies, a
// recording of `seconds` seconds.
void ChooseInProperties(const char* copies, const char* seconds) {
  // Goes through the dialog's own controls, unlike JobTest::Choose, which writes the state
  // directly, so the dialog's handling of OK is exercised too.
  Advanced_tableForm& a = Advanced_table();
  a.Show();
  a.Check(2)->click();
  a.Text1()->SetText("00");
  a.Text2()->SetText("00");
  a.Text3()->SetText(seconds);
  a.Text4()->SetText(copies);
  a.ApplyProperties();
}

using DialogsDuringJob = JobTest;

TEST_F(DialogsDuringJob, PropertiesOpenedAndCancelledAtStartLeaveTheJobToRecordEveryCopy) {
  auto& m = DVD_KEL_main();
  Advanced_tableForm& a = Advanced_table();
  ChooseInProperties("2", "03");
  ASSERT_FALSE(a.IsLoaded());
  // Confirms that the click left "Write" on; without it there would be no discs to count below.
  ASSERT_EQ(a.temp_check2, 1);

  AnswerConfirmation(1);
  Answer(vb::vbYes);
  Press();
  ASSERT_EQ(m.Command1()->Caption(), "Start");
  // A second confirmation would go unanswered, and the job would not start.
  AnswerConfirmation(0);
  // Opened twice, so that anything the first Cancel leaves behind meets a second Show.
  for (int opening = 0; opening < 2; ++opening) {
    a.Show();
    EXPECT_FALSE(a.Command1()->isEnabled()) << "locked while the encoder waits";
    EXPECT_EQ(a.Check(2)->Value(), 1);
    a.CancelProperties();
    EXPECT_FALSE(a.IsLoaded());
  }
  // The job must still be waiting for its start after both cancels, or the next press would not
  // begin the recording.
  EXPECT_EQ(m.Start_ready, vbTrue);

  // The second of two queued Yes answers, one for each disc box expected below.
  Answer(vb::vbYes);
  RunWholeJob();
  EXPECT_EQ(BoxTexts(), (Texts{kDisc + "1 of 2", kDisc + "2 of 2"}));
  EXPECT_EQ(WrittenDiscs().size(), 2u);
  // One image serves both copies: a single "11" followed by a "01" for each disc.
  EXPECT_EQ(NewLogKinds(), (Texts{"11", "01", "01"}));
  EXPECT_EQ(m.Command1()->Caption(), "New job");
}

TEST_F(DialogsDuringJob, AfterStopAtStartThePropertiesDialogIsFreeAgain) {
  auto& m = DVD_KEL_main();
  Advanced_tableForm& a = Advanced_table();
  // The defaults: write one copy of a three-second recording, with no test, verify or preview.
  Choose({});
  AnswerConfirmation(1);
  Answer(vb::vbYes);
  Press();
  ASSERT_EQ(m.Command1()->Caption(), "Start");
  // Opened while locked and left open across Stop, so the check after the wait sees the same
  // dialog unlock and not a newly loaded one.
  a.Show();
  ASSERT_FALSE(a.Command1()->isEnabled());

  m.Command2()->click();
  ASSERT_EQ(m.Command1()->Caption(), "New job");
  ASSERT_TRUE(m.Command1()->isEnabled());
  // Lets events run, since the open dialog is expected to catch up without being shown again.
  vb::WaitWithEvents(20000);
  EXPECT_TRUE(a.Command1()->isEnabled()) << "the open dialog follows the station";
  a.CancelProperties();

  a.Show();
  EXPECT_TRUE(a.Command1()->isEnabled());
  EXPECT_TRUE(a.Text4()->isEnabled());
  a.Text4()->SetText("3");
  a.ApplyProperties();
  EXPECT_FALSE(a.IsLoaded());
  // The applied count has to arrive in two places, as a number here and as text in the main
  // window.
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_keep_new, 3);
  EXPECT_EQ(m.Write_number_keeper, "3");
}

// Opened while the station was idle, pressed during the recording: both
// refuse, and the job records, writes and logs as if they had not been there.
TEST_F(DialogsDuringJob, ChangeDirectoryAndCopyDialogsRefuseOkDuringARecording) {
  auto& m = DVD_KEL_main();
  // Taken before either dialog opens, for comparison once the job has ended.
  const std::string workBefore = m.Directory_Encoding_vob_files;
  const std::string folderBefore = work_directory().work_directory;
  const std::string other = Tmp() + "/Other";
  fs::create_directories(other);
  const std::string image = Tmp() + "/Earlier.dvi";
  // A file of 300 sectors of 2048 bytes, so the copy dialog has an image to name.
  std::ofstream(image) << std::string(2048 * 300, 'd');
  auto& copies = UDF_COPY_state();
  copies.Copy_file_open_flag = vbFalse;
  copies.Copy_temp_text_name = Win(Tmp());
  copies.Copy_temp_file_name = "Earlier.dvi";
  // Differs from the job's single copy, so a count leaking from this dialog would show against "1
  // of 1" and the one written disc.
  m.Copy_number_keeper = "2";
  const int32_t sessionCopiesBefore = copies.Copy_dvd_disc_mum_keep;

  m.File_open()->trigger();
  ASSERT_TRUE(work_directory().Visible());
  work_directory().Text1()->SetText(Win(other));
  m.Copy_UDF_File_Click();
  ASSERT_TRUE(UDF_COPY().Visible());

  Choose({.setTime = "00:00:05"});
  AnswerConfirmation(1);
  // Queued in the order the boxes come: Yes for the disc, then OK for each of the two refusals.
  Answer(vb::vbYes);
  Answer(vb::vbOK);
  Answer(vb::vbOK);
  bool pressed = false;
  // Both halves are needed: the stage label shows "Processing..." and the encoding time has moved
  // off "0", so the presses fall within the recording itself.
  At([] { return DVD_KEL_main().Label6()->Caption() == "Processing..." && DVD_KEL_main().Encoding_time != "0"; },
     [&] {
       pressed = true;
       work_directory().Command1()->click();
       UDF_COPY().Command2()->click();
     });
  RunWholeJob();
  // Without this, a moment that never came would look like missing refusal boxes further down.
  ASSERT_TRUE(pressed);

  EXPECT_EQ(BoxTexts(), (Texts{kDisc + "1 of 1", "The work directory can not be changed while a job is running!",
                               "The DVD image file can not be copied while a job is running!"}));
  // Starts at 1 because box 0 is the disc question, not a refusal.
  for (size_t i = 1; i < Boxes().size(); ++i) {
    EXPECT_EQ(Boxes()[i].style, vb::vbExclamation);
    EXPECT_EQ(Boxes()[i].title, "Message");
  }
  // A refused OK leaves both dialogs open.
  EXPECT_TRUE(work_directory().IsLoaded());
  EXPECT_TRUE(UDF_COPY().IsLoaded());
  EXPECT_EQ(m.Directory_Encoding_vob_files, workBefore);
  EXPECT_EQ(work_directory().work_directory, folderBefore);
  // The refused folder must not have been prepared for work either.
  EXPECT_FALSE(fs::exists(other + "/VIDEO_TS"));
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbFalse);
  EXPECT_EQ(copies.Copy_dvd_disc_mum_keep, sessionCopiesBefore);
  EXPECT_EQ(Advanced_table_state().temp_check2, 1);
  EXPECT_EQ(StageTexts(), (Texts{"Finished", "Finished", "Finished", "Finished"}));
  EXPECT_EQ(WrittenDiscs().size(), 1u);
  // The same records as an undisturbed one-copy job: one image and one disc.
  EXPECT_EQ(NewLogKinds(), (Texts{"11", "01"}));
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_FALSE(m.Command2()->isEnabled());
}

}  // namespace
