// The main window's side of disc production: the one-shot wait, the totals,
// the main button and Stop, and the image window's last image.
#include "common/production_console.h"

#include <cstdio>

#include "console/DVD_KEL_main.h"
#include "image/Main_Menu.h"

namespace {

class MainWindowProduction : public ProductionConsole {
public:
  void Delay(int ms) override { DelayTimer(ms); }
  void SetBurnedDiscsTotal(const std::string& text) override { DVD_KEL_main().Label16()->SetCaption(text); }
  void SetImageFilesTotal(const std::string& text) override { DVD_KEL_main().Label18()->SetCaption(text); }
  void SetMainButtonCaption(const std::string& caption) override { DVD_KEL_main().Command1()->SetCaption(caption); }
  void SetStopEnabled(bool on) override { DVD_KEL_main().Command2()->setEnabled(on); }
  std::string LastImageName() override { return Main_Menu().Save_UDF_File_Name; }
  void SetLastImageName(const std::string& path) override { Main_Menu().Save_UDF_File_Name = path; }
  // The session-type page of the start-up wizard keeps its own status bar.
  void ShowSessionImage(const std::string&) override {}
};

ProductionConsole& Instance() {
  static MainWindowProduction console;
  return console;
}

const bool kConnected = [] {
  Link<ProductionConsole>::Connect(Instance);
  return true;
}();

}  // namespace
