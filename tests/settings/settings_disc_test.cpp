// Discs follow the settings: what the Properties and logo dialogs chose goes
// through stage 2's writers, and libdvdnav plays the result.
#include <filesystem>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "dvdcheck.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_stage.h"
#include "settings/Advanced_table.h"
#include "settings/Logo_choice.h"
#include "settings_fixture.h"
#include "test_vobsets.h"

namespace fs = std::filesystem;

namespace {

// One row of the test table; `name` also ends up in the generated test's name.
struct Choice {
  const char* name;
  bool addLogo;
  int playOption;  // 5 "Single play", 6 "Loop"; 0 leaves the dialog as loaded
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class SettingsDisc : public SettingsTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(SettingsDisc, PlaysAsTheDialogsChose) {
  const Choice c = GetParam();
  const std::string work = Tmp() + "/work/VIDEO_TS";
  fs::create_directories(work);
  DVD_KEL_mainForm& m = DVD_KEL_main();
  m.Directory_Encoding_vob_files = Win(work) + "\\";
  m.Encoding_vob_files = Win(work) + "\\DVD_kel.vob";
  FillSlot(1);
  FillSlot(2);
  SelectDefaultLogoSample();
  JobAbortFlag = vbFalse;

  // With both choices unset, the dialog is never opened, so "defaults" builds its disc from the
  // state SetUp and the lines above leave behind.
  if (c.addLogo || c.playOption) {
    Advanced_tableForm& a = Advanced_table();
    a.Show();
    if (c.addLogo) {
      a.Check5()->click();
      a.ShowLogoDialog();
      Logo_choice().Option(1)->click();
      // The logo choice is confirmed before ApplyProperties runs below, so both dialogs' answers
      // are in place when the writers start.
      Logo_choice().OK_Click();
    }
    if (c.playOption) a.Option(c.playOption)->click();
    a.ApplyProperties();
    // A form still loaded here means the settings were not accepted; stopping avoids judging a
    // disc built from other choices.
    ASSERT_FALSE(a.IsLoaded());
  }

  TestVobSet set;
  // Two cells let the walk tell a replay from a single pass: 1, 2, 1 against 1, 2.
  set.cells = 2;
  MakeTestVobSet(work, set);
  ASSERT_EQ(RunIfoStage(), StageOutcome::Done) << ::testing::PrintToString(BoxTexts());
  IFO_main().Unload();

  dvdcheck::DiscInfo disc = dvdcheck::Inspect(work);
  ASSERT_TRUE(disc.ok()) << disc.Problems();
  ASSERT_EQ(disc.titleSets.size(), 1u);
  EXPECT_EQ(disc.titleSets[0].hasMenuVobs, c.addLogo);
  EXPECT_EQ(fs::exists(work + "/VTS_01_0.VOB"), c.addLogo);

  dvdcheck::WalkResult w = dvdcheck::Walk(work);
  ASSERT_TRUE(w.ok()) << w.Problems() << w.text;
  ASSERT_FALSE(w.visits.empty());
  // Playback has to begin in the title set's menu exactly when a logo was added; without one, the
  // first visit must be elsewhere.
  EXPECT_EQ(w.visits.front().domain == dvdcheck::Visit::VtsMenu, c.addLogo) << w.text;
  // Values 0 and 6 give true, 5 gives false.
  const bool loops = c.playOption != 5;  // the design state and "Loop" both loop
  // A loop enters the title's first cell again, where the walk stops.
  const std::vector<int> cells = loops ? std::vector<int>{1, 2, 1} : std::vector<int>{1, 2};
  EXPECT_EQ(w.TitleCells(1), cells) << w.text;
  EXPECT_EQ(w.looped, loops) << w.text;
  EXPECT_EQ(w.ended, !loops) << w.text;
}

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Choices, SettingsDisc,
                         ::testing::Values(Choice{"defaults", false, 0}, Choice{"logo_single", true, 5},
                                           Choice{"logo_loop", true, 6}, Choice{"nologo_single", false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
