// The title-set writer's first phase: job checks, the output VIDEO_TS folder and
// the start of the progress display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/v_info.h"
#include "strell_test.h"
#include "support_intake_media.h"

using intake_test::WarningTexts;
namespace fs = std::filesystem;

namespace {

// Runs the job check as the window would: the paths go in through the two combo boxes, and the
// settled output path is read back from the second.
class TitleSetChecksTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    // Drive E: of this test.
    drive_ = Tmp() + "/drive_e";
    fs::create_directories(drive_);
    fs::create_symlink(drive_, Home() + "/dosdevices/e:");
  }
  bool Check(const std::string& input, const std::string& output) {
    IFO_main().Combo1()->SetText(input);
    IFO_main().Combo2()->SetText(output);
    return CheckTitleSetJob();
  }
  std::string Out() { return IFO_main().Combo2()->Text(); }
  std::string drive_;
};

TEST_F(TitleSetChecksTest, SettlesTheOutputAsAVideoTsFolder) {
  // One output path with the folders present beforehand, whether the question comes, and what the
  // path and the drive look like afterwards.
  struct Case {
    std::vector<std::string> existing;   // folders on E: before
    std::string output;
    bool asked;                          // " You don't have this directory ..." answered Yes
    std::string settled;
    std::vector<std::string> created;
  };
  const Case cases[] = {
      {{"Work/VIDEO_TS"}, "E:\\Work\\VIDEO_TS", false, "E:\\Work\\VIDEO_TS\\", {}},
      {{"Movies"}, "E:\\Movies", false, "E:\\Movies\\VIDEO_TS\\", {"Movies/VIDEO_TS"}},
      {{"Movies/video_ts"}, "E:\\Movies\\", false, "E:\\Movies\\VIDEO_TS\\", {}},
      {{"Other"}, "E:\\", true, "E:\\VIDEO_TS\\VIDEO_TS\\", {"VIDEO_TS", "VIDEO_TS/VIDEO_TS"}},
      {{"A"}, "E:\\A\\B\\C\\", true, "E:\\A\\B\\C\\VIDEO_TS\\", {"A/B", "A/B/C", "A/B/C/VIDEO_TS"}},
      // twelve characters, whatever the name: one more VIDEO_TS level
      {{"VIDEO_TS"}, "E:\\VIDEO_TS\\", true, "E:\\VIDEO_TS\\VIDEO_TS\\", {"VIDEO_TS/VIDEO_TS"}},
      {{"abcdefgh"}, "E:\\abcdefgh", true, "E:\\abcdefgh\\VIDEO_TS\\", {"abcdefgh/VIDEO_TS"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(drive_);
    fs::create_directories(drive_);
    for (const auto& d : c.existing) fs::create_directories(drive_ + "/" + d);
    script_.log.clear();
    if (c.asked) Answer(vb::vbYes);
    // Set to the opposite of the expected result, so that the check below proves a reset and not a
    // leftover value.
    JobAbortFlag = vbTrue;
    // The input VOB is never created on the drive. This phase looks at the name only, and takes
    // the extension in capitals as well as in small letters.
    EXPECT_TRUE(Check("E:\\in\\movie.VOB", c.output)) << c.output << testing::PrintToString(BoxTexts());
    EXPECT_EQ(Out(), c.settled) << c.output;
    EXPECT_EQ(Boxes().size(), c.asked ? 1u : 0u) << c.output;
    if (c.asked) {
      EXPECT_EQ(Boxes()[0].text, " You don't have this directory, do you want create it ?");
      EXPECT_EQ(Boxes()[0].style, vb::vbYesNo);
      EXPECT_EQ(Boxes()[0].title, "Message");
    }
    for (const auto& d : c.created) EXPECT_TRUE(fs::is_directory(drive_ + "/" + d)) << d;
    EXPECT_EQ(JobAbortFlag, vbFalse);
  }
}

TEST_F(TitleSetChecksTest, RefusesBadInputAndOutput) {
  fs::create_directories(drive_ + "/dir");
  std::ofstream(drive_ + "/file.txt") << "x";
  struct Case {
    std::string input, output, message, settled;
  };
  // The first four cases are refused with the output box left as typed. Q: has no link in this
  // fixture, so there the failure comes later, when the folders are to be made, and the box
  // already holds the settled path.
  const Case cases[] = {
      {"", "E:\\dir", "You don't have VOB file !!!", "E:\\dir"},
      {"E:\\movie.mpg", "E:\\dir", "This is not a VOB file, Please put a VOB file !!!", "E:\\dir"},
      {"E:\\movie.vob", "", "You don't have output directory !? ", ""},
      {"E:\\movie.vob", "E:\\file.txt\\", " This is not directory name, Please put directory name !!!",
       "E:\\file.txt\\"},
      {"E:\\movie.vob", "Q:\\", "There are errors during processing, Please see help menu.", "Q:\\VIDEO_TS\\VIDEO_TS\\"},
  };
  for (const Case& c : cases) {
    script_.log.clear();
    // Answers are queued in the order the boxes appear: Yes for the question about the folder,
    // then OK for the error message.
    if (c.output == "Q:\\") Answer(vb::vbYes);
    Answer(vb::vbOK);
    EXPECT_FALSE(Check(c.input, c.output)) << c.message;
    // Only the last box is compared, since the Q: case shows the question before its message.
    EXPECT_EQ(WarningTexts({Boxes().back()}), std::vector<std::string>{c.message});
    EXPECT_EQ(Out(), c.settled);
    EXPECT_EQ(JobAbortFlag, vbTrue);
  }
  // No to the question: nothing created, nothing more said.
  script_.log.clear();
  Answer(vb::vbNo);
  EXPECT_FALSE(Check("E:\\movie.vob", "E:\\newer\\deep"));
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(fs::exists(drive_ + "/newer"));
  // The path has gained its closing backslash but no VIDEO_TS level: that is added only after a
  // Yes.
  EXPECT_EQ(Out(), "E:\\newer\\deep\\");
  EXPECT_EQ(JobAbortFlag, vbTrue);
}

TEST_F(TitleSetChecksTest, ResetsTheSignalsAndStartsTheProgressDisplay) {
  // No answer is queued in this test, so the whole output path exists beforehand and the check has
  // nothing to ask.
  fs::create_directories(drive_ + "/VIDEO_TS/VIDEO_TS");
  // The signals, timers, captions and the bar get values opposite to those expected, so a step
  // left out of the check shows up below.
  CancelRequest = vbTrue;
  CancelFlag = vbTrue;
  PlayTimeTotalMode = vbTrue;
  IFO_main().Timer1()->SetEnabled(true);
  IFO_main().Timer2()->SetEnabled(false);
  DVD_KEL_main().Label10()->SetCaption("Time remaining: 5");
  V_info().Label11()->SetCaption("x");
  vb::ProgressBar* bar = DVD_KEL_main().ProgressBar1();
  bar->SetVisible(false);
  ASSERT_TRUE(Check("E:\\a.vob", "E:\\VIDEO_TS\\VIDEO_TS"));
  EXPECT_EQ(CancelRequest, vbFalse);
  EXPECT_EQ(CancelFlag, vbFalse);
  EXPECT_EQ(PlayTimeTotalMode, vbFalse);
  EXPECT_FALSE(IFO_main().Timer1()->Enabled());
  EXPECT_TRUE(IFO_main().Timer2()->Enabled());
  EXPECT_EQ(IFO_main().processing_stop, vbFalse);
  // The stop value equals the bar's maximum set below, 500.
  EXPECT_EQ(IFO_main().Processing_Stop_value, 500);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 500);
  EXPECT_EQ(bar->Value(), 0);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(DVD_KEL_main().Label10()->Caption(), "");
  EXPECT_EQ(V_info().Label11()->Caption(), "");
  // The check leaves Timer2 running; it is stopped here so that it does not tick on past this
  // test.
  IFO_main().Timer2()->SetEnabled(false);
}

}  // namespace
