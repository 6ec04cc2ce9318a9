// The logo slots with their files on disk: the default selection, the
// dialog's load, add, delete and the kept selection.
#include <filesystem>
#include <fstream>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "settings/Advanced_table.h"
#include "settings/Logo_choice.h"
#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace {

class LogoSlots : public SettingsTest {
protected:
  // Slots holding a sample: exactly those listed.
  void Present(std::vector<int> which) {
    for (int n = 1; n <= 10; ++n) EmptySlot(n);
    for (int n : which) FillSlot(n);
  }
  // A folder with a logo clip and the tables named, as a Windows path of the clip.
  std::string Source(const std::string& folder, bool vobu = true, bool pgc = true) {
    const std::string dir = Tmp() + "/" + folder;
    fs::create_directories(dir);
    const std::string shipped = SourceDir() + "/templates/MENU_VOB/Sample1/";
    fs::copy_file(shipped + "VTS_01_0.VOB", dir + "/VTS_01_0.VOB", fs::copy_options::overwrite_existing);
    if (vobu) fs::copy_file(shipped + "VTSM_VOBU.IFO", dir + "/VTSM_VOBU.IFO", fs::copy_options::overwrite_existing);
    if (pgc) fs::copy_file(shipped + "VTSM_PGC.IFO", dir + "/VTSM_PGC.IFO", fs::copy_options::overwrite_existing);
    return Win(dir + "/VTS_01_0.VOB");
  }
  std::vector<int> Enabled() {
    std::vector<int> v;
    for (int n = 1; n <= 10; ++n)
      if (Logo_choice().Option(n)->isEnabled()) v.push_back(n);
    return v;
  }
  int Selected() {
    for (int n = 1; n <= 10; ++n)
      if (Logo_choice().Option(n)->Value()) return n;
    return 0;
  }
  bool SlotHas(int n, const char* file) { return fs::exists(SlotDir(n) + "/" + file); }
  // What start-up does with the slots and "Logo_name_keeper" (kept slot `kept`).
  void StartUp(int kept) {
    Advanced_table().temp_check5_Enable = false;
    SelectDefaultLogoSample();
    Advanced_table().Load();
    Logo_choice().Load();
    for (int n = 1; n <= 10; ++n) Logo_choice().Temp_option_value[n] = ToFlag(n == kept);
    Logo_choice().Unload();
    Advanced_table().Unload();
  }
};

TEST_F(LogoSlots, StartUpSelectsTheLowestSampleAndTheDialogTheKeptOne) {
  Present({2, 3, 5});
  StartUp(3);
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 2);
  EXPECT_TRUE(Advanced_table().temp_check5_Enable);
  Logo_choice().Show();
  EXPECT_EQ(Enabled(), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 3);
  EXPECT_TRUE(Advanced_table().Check5()->isEnabled());

  // A click is the jobs' slot at once; Cancel keeps the kept selection.
  Logo_choice().Option(5)->click();
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 5);
  Logo_choice().Cancel_Click();
  EXPECT_EQ(Logo_choice().Temp_option_value[3], vbTrue);
  EXPECT_EQ(Logo_choice().Temp_option_value[5], vbFalse);
  Logo_choice().Show();
  Logo_choice().Option(5)->click();
  Logo_choice().OK_Click();
  EXPECT_EQ(Logo_choice().Temp_option_value[3], vbFalse);
  EXPECT_EQ(Logo_choice().Temp_option_value[5], vbTrue);
}

TEST_F(LogoSlots, NoSampleLeavesEverythingDisabled) {
  Present({});
  StartUp(0);
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 0);
  EXPECT_FALSE(Advanced_table().temp_check5_Enable);
  Logo_choice().Show();
  EXPECT_TRUE(Enabled().empty());
  EXPECT_EQ(Selected(), 0);
  EXPECT_FALSE(Advanced_table().Check5()->isEnabled());
}

TEST_F(LogoSlots, KeptSelectionOfAnEmptySlotFallsBackToTheLowestSample) {
  Present({4, 7});
  Logo_choice().Temp_option_value[2] = vbTrue;  // selected with OK, deleted since
  Logo_choice().Show();
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 4);
  Logo_choice().Unload();
  // Several kept: the lowest of them.
  Logo_choice().Temp_option_value[2] = vbFalse;
  Logo_choice().Temp_option_value[7] = vbTrue;
  Logo_choice().Temp_option_value[9] = vbTrue;
  Logo_choice().Show();
  EXPECT_EQ(Selected(), 7);
}

TEST_F(LogoSlots, AddFillsTheLowestEmptySlotFromThePickedFolder) {
  Present({1, 2, 4});
  DVD_KEL_main().copy_logo_file_default = "C:";
  Logo_choice().Show();
  AnswerFile(Source("Harbour"));
  Logo_choice().AddLogo_Click();
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
  ASSERT_EQ(script_.fileLog.size(), 1u);
  EXPECT_EQ(script_.fileLog[0].title, " Select your Logo file !");
  EXPECT_EQ(script_.fileLog[0].filter, "Logo file File (VTS_01_0.VOB)|VTS_01_0.VOB");
  EXPECT_EQ(script_.fileLog[0].initialDir, "C:");
  for (const char* f : {"VTS_01_0.VOB", "VTSM_VOBU.IFO", "VTSM_PGC.IFO"}) EXPECT_TRUE(SlotHas(3, f)) << f;
  EXPECT_EQ(Logo_choice().Option(3)->Caption(), "Harbour");
  EXPECT_EQ(LogoSlotCaption[3], "Harbour");
  EXPECT_EQ(Enabled(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 1);
  EXPECT_TRUE(Logo_choice().Visible());
  EXPECT_EQ(DVD_KEL_main().copy_logo_file_default, Win(Tmp() + "/Harbour"));

  // Cancel in the file dialog: nothing changes, the dialog stays hidden.
  AnswerFile(std::nullopt);
  Logo_choice().AddLogo_Click();
  EXPECT_FALSE(Logo_choice().Visible());
  EXPECT_TRUE(Logo_choice().IsLoaded());
  EXPECT_FALSE(SlotHas(5, "VTS_01_0.VOB"));
}

TEST_F(LogoSlots, AddRefusesAnIncompleteOrUnstorableSourceBeforeCopying) {
  Present({1});
  struct Case { std::string clip; const char* message; };
  const Case cases[] = {
      {Source("NoVobu", false, true), "Can not find VTSM_VOBU.IFO"},
      {Source("NoPgc", true, false), "Can not find VTSM_PGC.IFO"},
      {Win(Tmp() + "/Nowhere/VTS_01_0.VOB"), "Can not find VTS_01_0.VOB"},
      {Source("Say \"cheese\""),
       "The folder name of this logo holds a double quote or a line break, please rename the folder!"},
      {Source("Two\nlines"),
       "The folder name of this logo holds a double quote or a line break, please rename the folder!"},
  };
  Logo_choice().Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AnswerFile(c.clip);
    Answer(vb::vbOK);
    Logo_choice().AddLogo_Click();
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), c.message);
    for (const char* f : {"VTS_01_0.VOB", "VTSM_VOBU.IFO", "VTSM_PGC.IFO"}) EXPECT_FALSE(SlotHas(2, f)) << f;
    EXPECT_EQ(LogoSlotCaption[2], "Sample2");
  }
}

TEST_F(LogoSlots, TenSamplesRefuseAnotherAdd) {
  Present({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Logo_choice().Show();
  Logo_choice().AddLogo_Click();  // no file dialog is scripted: none may open
  EXPECT_EQ(Logo_choice().Label1()->Caption(), "10 Logo files have been loaded!");
  EXPECT_TRUE(script_.fileLog.empty());
}

TEST_F(LogoSlots, DeleteRemovesTheSelectedSlotAfterAsking) {
  Present({1, 2, 3, 4, 5});
  LogoSlotCaption[3] = "Harbour";
  Logo_choice().Show();
  Logo_choice().Option(3)->click();
  Answer(vb::vbNo);
  Logo_choice().DeleteLogo_Click();
  EXPECT_TRUE(SlotHas(3, "VTSM_VOBU.IFO"));
  EXPECT_EQ(Selected(), 1);  // the selection moves all the same

  Logo_choice().Option(3)->click();
  Answer(vb::vbYes);
  Logo_choice().DeleteLogo_Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Harbour Logo files will be deleted!?",
                                                   "Harbour Logo files will be deleted!?"}));
  EXPECT_EQ(Boxes()[0].style, vb::vbYesNo);
  for (const char* f : {"VTS_01_0.VOB", "VTSM_VOBU.IFO", "VTSM_PGC.IFO"}) EXPECT_FALSE(SlotHas(3, f)) << f;
  EXPECT_EQ(Logo_choice().Option(3)->Caption(), "Sample3");
  EXPECT_FALSE(Logo_choice().Option(3)->isEnabled());
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 1);
  EXPECT_EQ(LogoSlotCaption[3], "Harbour");  // until the dialog closes
  Logo_choice().Cancel_Click();
  EXPECT_EQ(LogoSlotCaption[3], "Sample3");
}

TEST_F(LogoSlots, DeletingTheLastSampleClearsAddLogo) {
  Present({2});
  Advanced_table().temp_check5_Enable = true;
  Advanced_table().Show();
  Advanced_table().Check5()->click();
  ASSERT_EQ(DVD_KEL_main().DVD_Menu_activity, vbTrue);
  Logo_choice().Show();
  ASSERT_EQ(Selected(), 0);
  Logo_choice().Option(2)->click();
  Answer(vb::vbYes);
  Logo_choice().DeleteLogo_Click();
  EXPECT_FALSE(SlotHas(2, "VTSM_VOBU.IFO"));
  EXPECT_FALSE(Advanced_table().Check5()->isEnabled());
  EXPECT_EQ(Advanced_table().Check5()->Value(), 0);
  EXPECT_EQ(DVD_KEL_main().DVD_Menu_activity, vbFalse);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 1);
  // OK stores that no sample may be chosen any more.
  Advanced_table().ApplyProperties();
  EXPECT_FALSE(Advanced_table().temp_check5_Enable);
}

TEST_F(LogoSlots, SlotWithoutItsMenuTableCountsAsEmpty) {
  Present({1});
  // An add that ended at a missing table, as an earlier version left it.
  fs::copy_file(SourceDir() + "/templates/MENU_VOB/Sample1/VTS_01_0.VOB", SlotDir(2) + "/VTS_01_0.VOB");
  Logo_choice().Show();
  EXPECT_EQ(Enabled(), std::vector<int>{1});
  AnswerFile(Source("Spring"));
  Logo_choice().AddLogo_Click();
  EXPECT_TRUE(SlotHas(3, "VTS_01_0.VOB"));
  EXPECT_TRUE(SlotHas(2, "VTSM_VOBU.IFO"));
  EXPECT_FALSE(SlotHas(3, "VTSM_VOBU.IFO"));
  // Each option follows its slot's menu table.
  EXPECT_EQ(Enabled(), (std::vector<int>{1, 2}));
}

}  // namespace

// Opened from Properties while idle and left open when a job starts: the job
// reads the chosen slot, its files and "Add Logo", so nothing of them changes
// until the station is idle again.
TEST_F(LogoSlots, AJobKeepsItsSlotWhileTheDialogStaysOpen) {
  Present({1, 2});
  DVD_KEL_mainForm& m = DVD_KEL_main();
  m.Command1()->SetCaption("New job");
  m.Command1()->setEnabled(true);
  m.Freeze_exit = vbFalse;
  Advanced_table().temp_check5_Enable = true;
  Advanced_table().Show();
  Advanced_table().Check5()->click();
  Advanced_table().Command3()->click();
  ASSERT_TRUE(Logo_choice().Visible());
  Logo_choice().Option(2)->click();
  ASSERT_EQ(Logo_choice().Logo_sample_flag, 2);
  ASSERT_EQ(m.DVD_Menu_activity, vbTrue);

  // The job holds the station from its confirmation on.
  m.Freeze_exit = vbTrue;
  m.Command1()->setEnabled(false);
  vb::WaitWithEvents(20000);
  EXPECT_EQ(Enabled(), std::vector<int>{});
  EXPECT_FALSE(Logo_choice().Command3()->isEnabled());
  EXPECT_FALSE(Logo_choice().Command4()->isEnabled());
  // Even a direct press asks nothing and touches no slot.
  Answer(vb::vbYes);
  Logo_choice().DeleteLogo_Click();
  Logo_choice().AddLogo_Click();
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(script_.fileLog.empty());
  EXPECT_TRUE(SlotHas(2, "VTSM_VOBU.IFO"));
  EXPECT_EQ(Logo_choice().Logo_sample_flag, 2);
  EXPECT_EQ(m.DVD_Menu_activity, vbTrue);

  m.Freeze_exit = vbFalse;
  m.Command1()->setEnabled(true);
  vb::WaitWithEvents(20000);
  EXPECT_EQ(Enabled(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Logo_choice().Command3()->isEnabled());
  EXPECT_TRUE(Logo_choice().Command4()->isEnabled());
  EXPECT_EQ(Selected(), 2);
}
