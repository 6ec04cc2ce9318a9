// Stage 2 of a job: the recorded file becomes the job's VIDEO_TS folder, and
// the stage tells its caller whether it succeeded.
#include <filesystem>
#include <fstream>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/Logic_drives.h"
#include "console/Set_work_directory.h"
#include "dvdcheck.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_stage.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "outside_tools.h"
#include "settings/Advanced_table.h"
#include "settings/Logo_choice.h"
#include "strell_test.h"
#include "test_vobsets.h"

namespace fs = std::filesystem;

// Calls RunIfoStage in the test process on a VOB set in a temporary work folder, then checks the
// returned outcome, the texts of the forms, and the folder that results. SetUp points the
// recording form at that folder and resets JobAbortFlag and ImageFileName, since the forms and
// these globals are shared by the tests. The recording has to be in place before the stage runs.
// The menu test goes on from the finished folder to CreateDiscImage and plays the image.
class IfoStage : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    work_ = Tmp() + "/work/VIDEO_TS";
    fs::create_directories(work_);
    auto& m = DVD_KEL_main();
    m.Load();
    m.Test_disk()->SetEnabled(false);
    m.Directory_Encoding_vob_files = Win(work_) + "\\";
    m.Encoding_vob_files = Win(work_) + "\\DVD_kel.vob";
    m.DVD_Menu_activity = vbFalse;
    JobAbortFlag = 0;
    ImageFileName.clear();
  }
  std::string work_;
};

TEST_F(IfoStage, RecordingBecomesTheJobsVideoTsFolder) {
  TestVobSet set;
  set.cells = 6;
  // The set's default name is DVD_kel, the name SetUp gave as the recorded file, so the stage
  // finds it without further settings.
  MakeTestVobSet(work_, set);
  ASSERT_EQ(RunIfoStage(), StageOutcome::Done) << ::testing::PrintToString(BoxTexts());
  auto& m = DVD_KEL_main();
  EXPECT_EQ(m.Label7()->Caption(), "Finished");
  EXPECT_EQ(m.Label8()->Caption(), "Processing...");
  EXPECT_EQ(m.StatusBar2()->SimpleText(), " Creating DVD image file...");
  // The name is kept without its folder; the image build later makes DVD_kel.dvi of it.
  EXPECT_EQ(ImageFileName, "DVD_kel.vob");
  EXPECT_EQ(IFO_main().Combo2()->Text(), Win(work_) + "\\");
  EXPECT_EQ(Logic_drives().StatusBar2()->SimpleText(), Win(work_) + "\\");
  dvdcheck::DiscInfo disc = dvdcheck::Inspect(work_);
  EXPECT_TRUE(disc.ok()) << disc.Problems();
  ASSERT_EQ(disc.titles.size(), 1u);
  // Each of the six cells becomes a chapter.
  EXPECT_EQ(disc.titles[0].chapters, 6);
}

TEST_F(IfoStage, RefusalsAreReportedToTheCaller) {
  struct Case {
    std::string name;     // the recorded file's name in the work folder
    bool create;          // make it (a good VOB) before the stage
    std::string message;
    std::string title;
  };
  const Case cases[] = {
      {"DVD_kel.vob", false, "You got a bad VOB file, Please confirm your VOB file !!!", "Message"},
      {"DVD_kel.mpg", true, " This is not a VOB file, Please put a VOB file !!!", "Detecting VOB file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the folder, because the first case leaves an empty DVD_kel.vob behind.
    for (auto& e : fs::directory_iterator(work_)) fs::remove_all(e.path());
    if (c.create) {
      TestVobSet set;
      set.baseName = "DVD_kel";
      MakeTestVobSet(Tmp() + "/src", set);
      // A good VOB is made elsewhere and copied under the case's name. With sound content in
      // DVD_kel.mpg, the ending of the name is what gets it refused.
      fs::copy_file(Tmp() + "/src/DVD_kel.vob", work_ + "/" + c.name, fs::copy_options::overwrite_existing);
    }
    DVD_KEL_main().Encoding_vob_files = Win(work_) + "\\" + c.name;
    Answer(vb::vbOK);
    EXPECT_NE(RunIfoStage(), StageOutcome::Done);
    EXPECT_EQ(BoxTexts().back(), c.message);
    EXPECT_EQ(Boxes().back().title, c.title);
    EXPECT_FALSE(fs::exists(work_ + "/VTS_01_0.IFO"));
    // The caption must not claim success either, since the operator sees it and not the return
    // value.
    EXPECT_NE(DVD_KEL_main().Label7()->Caption(), "Finished");
    if (!c.create) {
      // The missing recording is created empty, and the job form forgets the job.
      EXPECT_EQ(fs::file_size(work_ + "/" + c.name), 0u);
      EXPECT_EQ(IFO_main().Combo1()->Text(), "");
      EXPECT_EQ(IFO_main().Combo2()->Text(), "");
    }
  }
}

TEST_F(IfoStage, LogoMenuDiscPlaysFromItsImage) {
  // Stage 2 in the menu variant, then the image build of stage 3: the image
  // plays from first play through the logo into every cell of the title.
  DVD_KEL_main().DVD_Menu_activity = vbTrue;
  Logo_choice().Logo_sample_flag = 1;
  Advanced_table().DVD_LOOP_Value = vbTrue;  // "Single play": the title stops at its end
  TestVobSet set;
  set.cells = 3;
  MakeTestVobSet(work_, set);
  ASSERT_EQ(RunIfoStage(), StageOutcome::Done) << ::testing::PrintToString(BoxTexts());
  Set_work_directory().Check_Disk_free_space = 100000;
  Main_Menu().Load();
  // Relies on the stage before it, which left the finished folder and the image's name.
  ASSERT_EQ(CreateDiscImage(), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  const std::string image = work_ + "/DVD_kel.dvi";
  ASSERT_TRUE(fs::exists(image));

  dvdcheck::DiscInfo disc = dvdcheck::Inspect(image);
  EXPECT_TRUE(disc.ok()) << disc.Problems();
  ASSERT_EQ(disc.titleSets.size(), 1u);
  EXPECT_TRUE(disc.titleSets[0].hasMenuVobs);
  dvdcheck::WalkResult w = dvdcheck::Walk(image);
  ASSERT_TRUE(w.ok()) << w.Problems() << w.text;
  ASSERT_FALSE(w.visits.empty());
  // The first thing played lies in the title set's menu, so the logo comes before the title.
  EXPECT_EQ(w.visits.front().domain, dvdcheck::Visit::VtsMenu) << w.text;
  // The three cells are played in order and once each; a menu that jumped into the middle would
  // lose the first.
  EXPECT_EQ(w.TitleCells(1), (std::vector<int>{1, 2, 3})) << w.text;
  // Holds because "Single play" was set above; a looping title would start again and not come to
  // an end.
  EXPECT_TRUE(w.ended) << w.text;
  EXPECT_EQ(outside::SevenZip(image).exitCode, 0);
  // The forms outlive this test. SetUp resets the menu setting but not the loop setting, so both
  // are put back here.
  DVD_KEL_main().DVD_Menu_activity = vbFalse;
  Advanced_table().DVD_LOOP_Value = vbFalse;
}
