// The hidden IFO job form: defaults at each load, the two history lists, the
// cancel bridge, the progress animation and the command-line check.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "ifo/IFO_main.h"
#include "platform/vb_app.h"
#include "settings/Advanced_table.h"
#include "strell_test.h"
#include "support_intake_media.h"

using namespace intake_test;

namespace {

// Fixture for the job form and its two history files in the home folder, ComboBox_keep1 for Combo1
// and ComboBox_keep2 for Combo2. Tests write a file before Load and read it back after Unload.
class JobFormTest : public StrellTest {
protected:
  std::string History(int n) const { return Home() + "/ComboBox_keep" + std::to_string(n); }
  std::string HistoryText(int n) const {
    auto b = ReadBytes(History(n));
    return std::string(b.begin(), b.end());
  }
  void WriteHistory(int n, const std::string& text) { WriteBytes(History(n), {text.begin(), text.end()}); }
  IFO_mainForm& Job() { return IFO_main(); }
};

TEST_F(JobFormTest, LoadSetsTheJobDefaultsAndReadsTheHistories) {
  WriteHistory(1, "\"D:\\a,b.vob\",1\r\n\" \",2\r\n\"E:\\c.vob\",3\r\n");
  WriteHistory(2, "\"D:\\out\\\",1\r\n");
  // These three fields are moved off their usual values first, so the checks below can tell which
  // ones Load sets again: the first two are, Counter is not.
  Job().Copy_vob = 0;
  Job().Virtual_drive_text2_keeper = "Q";
  Job().Counter = 77;
  Advanced_table().DVD_LOOP_Value = vbTrue;
  Job().Load();
  // The file has three lines but the list gets seven rows. Rows without a line hold a single
  // blank, not an empty text.
  EXPECT_EQ(Job().Combo1()->ListCount(), 7);
  EXPECT_EQ(Job().Combo2()->ListCount(), 8);
  EXPECT_EQ(Job().Combo1()->List(0), "D:\\a,b.vob");   // a comma inside the quotes stays
  EXPECT_EQ(Job().Combo1()->List(1), " ");
  EXPECT_EQ(Job().Combo1()->List(2), "E:\\c.vob");
  EXPECT_EQ(Job().Combo1()->List(3), " ");
  EXPECT_EQ(Job().Combo2()->List(0), "D:\\out\\");
  EXPECT_EQ(Job().Combo2()->List(7), " ");
  EXPECT_EQ(Job().Combo1()->Text(), "");
  EXPECT_EQ(Job().Combo2()->Text(), "");
  EXPECT_TRUE(Job().Timer1()->Enabled());
  EXPECT_FALSE(Job().Timer2()->Enabled());
  EXPECT_FALSE(Job().Timer3()->Enabled());
  EXPECT_EQ(Job().Copy_vob, 2);
  EXPECT_EQ(Job().Copy_vob_keeper, 2);
  EXPECT_EQ(Job().Virtual_drive_text2_keeper, "K");
  EXPECT_EQ(Job().end_display_flag, vbFalse);   // single play: stop at the end
  EXPECT_EQ(Job().Counter, 77);                 // not part of the defaults
  // end_display_flag is worked out from DVD_LOOP_Value during Load, so the changed setting shows
  // only after the form is unloaded and loaded again.
  Job().Unload();
  Advanced_table().DVD_LOOP_Value = vbFalse;
  Job().Load();
  EXPECT_EQ(Job().end_display_flag, vbTrue);
}

TEST_F(JobFormTest, MissingOrLongHistoryFilesStillGivePlaceholderRows) {
  std::filesystem::remove(History(1));
  // Nine lines are more than the form reads: row 6 holds "row7", while "row8" and "row9" are
  // dropped and row 7 is a blank placeholder.
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += "\"row" + std::to_string(i) + "\"," + std::to_string(i) + "\r\n";
  WriteHistory(2, nine);
  Job().Load();
  EXPECT_EQ(Job().Combo1()->ListCount(), 7);
  EXPECT_EQ(Job().Combo1()->List(0), " ");
  EXPECT_EQ(Job().Combo2()->ListCount(), 8);
  EXPECT_EQ(Job().Combo2()->List(6), "row7");
  EXPECT_EQ(Job().Combo2()->List(7), " ");
}

TEST_F(JobFormTest, InputRingAndUnloadWriteSevenLines) {
  WriteHistory(1, "\" \",1\r\n\" \",2\r\n\" \",3\r\n\" \",4\r\n\" \",5\r\n\" \",6\r\n\"G:\\kept.vob\",7\r\n");
  Job().Load();
  // Six rows form the ring. v1 to v6 fill rows 0 to 5, v7 wraps round and replaces v1 in row 0,
  // and the index then stands at 1. Row 6 is outside the ring and keeps the path read from the
  // file.
  for (int i = 1; i <= 7; ++i) {
    Job().Combo1()->SetText("D:\\v" + std::to_string(i) + ".vob");
    Job().RememberInputPath();
  }
  EXPECT_EQ(Job().Combo1()->List(0), "D:\\v7.vob");
  EXPECT_EQ(Job().Combo1()->List(5), "D:\\v6.vob");
  EXPECT_EQ(Job().Combo1()->List(6), "G:\\kept.vob");
  EXPECT_EQ(Job().Combol_keep, 1);
  Job().Combo2()->SetList(1, "D:\\say \"x\"\\");   // the line form cannot hold it
  Job().Unload();
  EXPECT_EQ(HistoryText(1),
            "\"D:\\v7.vob\",1\r\n\"D:\\v2.vob\",2\r\n\"D:\\v3.vob\",3\r\n\"D:\\v4.vob\",4\r\n\"D:\\v5.vob\",5\r\n"
            "\"D:\\v6.vob\",6\r\n\"G:\\kept.vob\",7\r\n");
  // Combo2 has eight rows, but seven lines are written, as for Combo1.
  EXPECT_EQ(HistoryText(2), "\" \",1\r\n\" \",2\r\n\" \",3\r\n\" \",4\r\n\" \",5\r\n\" \",6\r\n\" \",7\r\n");
}

TEST_F(JobFormTest, CancelBridgeTurnsTheRequestIntoTheFlag) {
  CancelFlag = vbFalse;
  CancelRequest = vbFalse;
  // The timer's handler is called directly, so the test needs no event loop or waiting.
  Job().Timer1()->OnTick();
  EXPECT_EQ(CancelFlag, vbFalse);
  CancelRequest = vbTrue;
  Job().Timer1()->OnTick();
  EXPECT_EQ(CancelFlag, vbTrue);
  CancelRequest = vbFalse;
  Job().Timer1()->OnTick();
  EXPECT_EQ(CancelFlag, vbTrue);   // only the writer clears it
  // CancelFlag is shared state; left set, it would look like a cancelled job to whatever runs
  // next.
  CancelFlag = vbFalse;
}

TEST_F(JobFormTest, ProgressAnimationSweepsThenCompletes) {
  // The bar belongs to the console's main form, while the counter and the stop flags that drive it
  // are fields of the job form.
  vb::ProgressBar* bar = DVD_KEL_main().ProgressBar1();
  bar->SetMin(0);
  bar->SetMax(500);
  auto tick = [this] { Job().Timer2()->OnTick(); };
  Job().Processing_Stop_value = 500;
  Job().processing_stop = vbFalse;
  Job().processing_vob_ready = vbFalse;
  // One step before the end: the first tick counts to 500 and fills the bar, the second sets the
  // bar to 0 and the counter to 1, the third counts to 2 and shows 2.
  Job().Counter = 499;
  tick();
  EXPECT_EQ(bar->Value(), 500);
  tick();   // at the end: back to the start
  EXPECT_EQ(bar->Value(), 0);
  EXPECT_EQ(Job().Counter, 1);
  tick();
  EXPECT_EQ(bar->Value(), 2);

  struct Case { int16_t counter; int value; };
  // A stop request halfway, at 120, fills the bar. With the counter already at 500 the bar is not
  // touched, which the marker value 77 makes visible. Both ways the timer goes off and
  // processing_vob_ready is set.
  for (Case c : {Case{120, 500}, Case{500, 77}}) {
    Job().Counter = c.counter;
    bar->SetValue(77);
    Job().processing_vob_ready = vbFalse;
    Job().processing_stop = vbTrue;
    // The previous round switched the timer off, so it must be on again for the check below to
    // mean anything.
    Job().Timer2()->SetEnabled(true);
    tick();
    EXPECT_EQ(bar->Value(), c.value) << c.counter;
    EXPECT_FALSE(Job().Timer2()->Enabled());
    EXPECT_EQ(Job().processing_vob_ready, vbTrue);
  }
  Job().processing_stop = vbFalse;
}

TEST_F(JobFormTest, DropModeRefusesANameLongerThan12Characters) {
  std::filesystem::create_directories(Tmp() + "/drop");
  WritePacks(Tmp() + "/drop/abcdefghi.vob", {NavPack()});   // 13 characters
  const std::string arg = Win(Tmp() + "/drop/abcdefghi.vob");
  // Load reads the command line, so it is set before and cleared straight after, or a later load
  // of the form would enter drop mode too.
  vb::SetCommandLine(arg);
  Answer(vb::vbOK);
  Job().Load();
  vb::SetCommandLine("");
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"File name is too long for drop mode, please use regular mode!!!"});
  // The refused path is still stored in Combo1, Drop_string and ImageFileName, and the drop flag
  // is set; what does not happen is the start of Timer3.
  EXPECT_EQ(Job().Combo1()->Text(), arg);
  EXPECT_EQ(Job().Drop_string, arg);
  EXPECT_EQ(Job().IFO_main_form_drop, vbTrue);
  EXPECT_EQ(ImageFileName, "abcdefghi.vob");
  EXPECT_FALSE(Job().Timer3()->Enabled());
  // The drop flag is put back for the tests that follow.
  Job().IFO_main_form_drop = vbFalse;
}

}  // namespace
