// The main window's side of disc production: the one-shot wait, the totals,
// and the image window's last image.
#include "console/production_console.h"

#include "console/DVD_KEL_main.h"
#include "console/startup_dialogs.h"
#include "image/Main_Menu.h"

namespace {

class MainWindowProduction : public ProductionConsole {
public:
  void Delay(int ms) override { DelayTimer(ms); }
  void SetBurnedDiscsTotal(const std::string& text) override { DVD_KEL_main().Label16()->SetCaption(text); }
  void SetImageFilesTotal(const std::string& text) override { DVD_KEL_main().Label18()->SetCaption(text); }
  std::string LastImageName() override { return Main_Menu().Save_UDF_File_Name; }
  void SetLastImageName(const std::string& path) override { Main_Menu().Save_UDF_File_Name = path; }
  // Only while the session-type page is up: a later choice from the copy
  // dialog must not load it.
  void ShowSessionImage(const std::string& path) override {
    if (Keep_copy_info().IsLoaded()) Keep_copy_info().StatusBar1()->SetSimpleText(path);
  }
};

}  // namespace

ProductionConsole& Main_window_production() {
  static MainWindowProduction console;
  return console;
}
