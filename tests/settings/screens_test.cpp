// Pictures of the settings dialogs with real values, for a person to look at:
// run with STRELL_SCREENSHOT_DIR set, under a virtual screen:
//   STRELL_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a
//   build/bin/settings_dialog_tests --gtest_filter='Screens.*'
// Skipped otherwise.
#include <QCoreApplication>
#include <QPixmap>
#include <cstdlib>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "settings/Advanced_table.h"
#include "settings/DVD_Menu_form.h"
#include "settings/Logo_choice.h"
#include "settings_fixture.h"

namespace {

class Screens : public SettingsTest {
protected:
  void Shot(QWidget* w, const std::string& name) {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    w->grab().save(QString::fromStdString(dir_ + "/" + name + ".png"));
  }
  std::string dir_;
};

TEST_F(Screens, SettingsDialogs) {
  const char* dir = std::getenv("STRELL_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "STRELL_SCREENSHOT_DIR not set";
  dir_ = dir;
  FillSlot(2);
  LogoSlotCaption[1] = "Harbour at night";
  LogoSlotCaption[2] = "Spring";
  DVD_KEL_main().VideoBitRate = 4391055;
  DVD_KEL_main().Write_number_keeper = "12";
  Advanced_table().temp_check5_Enable = true;
  Advanced_tableForm& a = Advanced_table();
  a.Show();
  a.Text2()->SetText("45");
  Shot(a.Window(), "properties_encoder");
  a.SSTab1()->setCurrentIndex(1);
  a.Check(2)->click();
  a.Check(3)->click();
  a.Check5()->click();
  Shot(a.Window(), "properties_dvd");
  a.Check(2)->click();  // Verify greyed again
  Shot(a.Window(), "properties_dvd_greyed");

  Logo_choice().Show();
  Logo_choice().Option(2)->click();
  Logo_choice().Label1()->SetCaption("10 Logo files have been loaded!");
  Shot(Logo_choice().Window(), "logo_choice");
  DVD_Menu_form().DVD_option1_keeper = vbTrue;
  DVD_Menu_form().Show();
  Shot(DVD_Menu_form().Window(), "menu_choice");
}

}  // namespace
