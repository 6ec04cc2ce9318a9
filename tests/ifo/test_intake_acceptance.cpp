// Acceptance of the VOB set: one file, several files in drop mode, and the hand
// over through the VOB list window in stage 2.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/shared_state.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/vob_list.h"
#include "strell_test.h"
#include "support_intake_media.h"

using namespace intake_test;
namespace fs = std::filesystem;

namespace {

// Fixture for the step after discovery. MakeNumbered builds a set and lets FindVobSet fill
// VobFileNames and VobFileCount; the tests then call the accept functions or the list window on
// those globals.
class AcceptanceTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    dir_ = Tmp() + "/vobs";
    fs::create_directories(dir_);
    // The failure tests expect vbTrue here, so a flag left over from an earlier test would satisfy
    // them without this reset.
    JobAbortFlag = vbFalse;
  }
  // A set of `files` numbered VOBs whose first file carries AC-3 and NTSC video.
  void MakeNumbered(int files) {
    const auto video = PesPack(0xE0, std::vector<uint8_t>(13, 0xFF), SequenceHeader(720, 480, 2, 4));
    for (int i = 1; i <= files; ++i)
      WritePacks(dir_ + "/VTS_01_" + std::to_string(i) + ".VOB", {NavPack(), PesPack(0xBD, {}, {0x80}), video});
    // Only the first file is named. The other members of the set must come from FindVobSet.
    IFO_main().Combo1()->SetText(Win(dir_ + "/VTS_01_1.VOB"));
    IFO_main().Combo2()->SetText(Win(Tmp()) + "\\out");
    ASSERT_TRUE(FindVobSet());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    // VobFileNames counts from 1, so the loop includes VobFileCount itself.
    for (int i = 1; i <= VobFileCount; ++i) v.push_back(VobFileNames[i]);
    return v;
  }
  std::string dir_;
};

TEST_F(AcceptanceTest, OneFileEntersTheHistory) {
  MakeNumbered(1);
  // Combol_keep is the history row the next path goes to: starting at 3, the path lands in row 3
  // and the index moves on to 4.
  IFO_main().Combol_keep = 3;
  EXPECT_TRUE(AcceptSingleVob());
  EXPECT_EQ(IFO_main().Combo1()->List(3), Win(dir_ + "/VTS_01_1.VOB"));
  EXPECT_EQ(IFO_main().Combol_keep, 4);
  EXPECT_EQ(AudioCodingCode, "");   // the caller runs the probes
}

TEST_F(AcceptanceTest, SeveralFilesInDropMode) {
  MakeNumbered(3);
  // Unlike AcceptSingleVob, this call runs the probes itself, so both codes are filled in when it
  // returns.
  EXPECT_TRUE(AcceptMultiVob());
  EXPECT_EQ(VobFileCount, 3);
  EXPECT_EQ(IFO_main().Combo1()->List(0), Win(dir_ + "/VTS_01_1.VOB"));
  EXPECT_EQ(IFO_main().Combol_keep, 1);
  EXPECT_EQ(AudioCodingCode, "0");
  EXPECT_EQ(VideoAttrCode, "43");
}

TEST_F(AcceptanceTest, TheListWindowHandsTheWholeSetBack) {
  // Three names leave blank rows in an 11-row list, twelve need more than 11 rows. Row `files`
  // counts from 0 and is thus the first one after the names.
  for (int files : {3, 12}) {
    vb::Form::UnloadAllForTests();
    // The directory is emptied so that a round finds only the files it wrote.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    MakeNumbered(files);
    // A copy made before the window opens; otherwise the comparison below would set the globals
    // against themselves.
    const std::vector<std::string> found = Names();
    ShowVobList();
    ASSERT_TRUE(VOB_List().Visible());
    EXPECT_EQ(VOB_List().Label4()->Caption(), IFO_main().Combo1()->Text());
    EXPECT_EQ(VOB_List().Label5()->Caption(), IFO_main().Combo2()->Text());
    EXPECT_EQ(VOB_List().List1()->currentRow(), 0);
    EXPECT_EQ(VOB_List().ListRow(files), " ");
    if (files == 3) {
      EXPECT_EQ(VOB_List().List1()->count(), 11);
      EXPECT_EQ(VOB_List().ListRow(10), " ");
    }
    EXPECT_TRUE(TakeVobList()) << files;
    EXPECT_FALSE(VOB_List().IsLoaded());
    EXPECT_EQ(VobFileCount, files);
    EXPECT_EQ(Names(), found);
    EXPECT_EQ(AudioCodingCode, "0");
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(AcceptanceTest, AnEmptyListIsRefusedAndTheWindowStays) {
  VobFileCount = 0;
  ShowVobList();
  // The answer is set up before the call that raises the message box.
  Answer(vb::vbOK);
  EXPECT_FALSE(TakeVobList());
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{" There are not *.VOB files in this directory!"});
  EXPECT_EQ(JobAbortFlag, vbTrue);
  EXPECT_TRUE(VOB_List().IsLoaded());
}

TEST_F(AcceptanceTest, AProbeFailureReachesTheCaller) {
  // The first file holds no video packet: the set cannot become a title set.
  WritePacks(dir_ + "/a.vob", {NavPack(), PesPack(0xBD, {}, {0x80})});
  // The second file makes this a set of two. Discovery accepts it, so the failure comes from the
  // probes behind AcceptMultiVob.
  WritePacks(dir_ + "/a2.vob", {NavPack()});
  IFO_main().Combo1()->SetText(Win(dir_ + "/a.vob"));
  ASSERT_TRUE(FindVobSet());
  Answer(vb::vbOK);
  EXPECT_FALSE(AcceptMultiVob());
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"There are system errors, please check your system!!!"});
  EXPECT_EQ(JobAbortFlag, vbTrue);
}

}  // namespace
