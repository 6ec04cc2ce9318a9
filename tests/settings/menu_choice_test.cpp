// The menu-choice form: loaded hidden once by the writers' question, its
// options from the keepers, and the keepers from its selection handling.
#include "settings/DVD_Menu_form.h"
#include "settings_fixture.h"

namespace {

using MenuChoice = SettingsTest;

TEST_F(MenuChoice, LoadSelectsFromTheKeepersOnce) {
  DVD_Menu_formForm& f = DVD_Menu_form();
  // No job form has set the keepers: nothing is selected, Root is not.
  f.DVD_option1_keeper = f.DVD_option2_keeper = f.DVD_option3_keeper = f.DVD_Menu_activity = vbFalse;
  EXPECT_FALSE(f.Option3()->Value());
  EXPECT_FALSE(f.Option1()->Value());
  EXPECT_FALSE(f.Visible());
  f.Unload();

  // What the job form's load gives them.
  f.DVD_option1_keeper = vbTrue;
  f.DVD_Menu_activity = vbTrue;
  EXPECT_FALSE(f.Option3()->Value());
  EXPECT_TRUE(f.Option1()->Value());
  EXPECT_EQ(f.DVD_Menu_activity, vbFalse);
  EXPECT_EQ(f.Window()->windowTitle(), "DVD Menu Selection");

  // Loaded already: later keepers do not reach the options.
  f.DVD_option3_keeper = vbTrue;
  EXPECT_FALSE(f.Option3()->Value());

  struct Case { int option; Flag activity; Flag keepers[3]; };
  for (Case c : {Case{2, vbTrue, {vbFalse, vbTrue, vbFalse}}, Case{3, vbTrue, {vbFalse, vbFalse, vbTrue}},
                 Case{1, vbFalse, {vbTrue, vbFalse, vbFalse}}}) {
    vb::OptionButton* o[] = {nullptr, f.Option1(), f.Option2(), f.Option3()};
    o[c.option]->click();
    EXPECT_EQ(f.DVD_Menu_activity, c.activity) << c.option;
    EXPECT_EQ(f.DVD_option1_keeper, c.keepers[0]) << c.option;
    EXPECT_EQ(f.DVD_option2_keeper, c.keepers[1]) << c.option;
    EXPECT_EQ(f.DVD_option3_keeper, c.keepers[2]) << c.option;
  }
}

}  // namespace
