// What disc production reaches of the main window and the image window
// besides the stage report and the main window's buttons: the one-shot wait,
// the production totals, the image built last and the session page's choice.
#pragma once
#include <string>

#include "common/links.h"

class ProductionConsole {
public:
  // DelayTimer: Timer10 armed with `ms`, events run until its tick.
  virtual void Delay(int ms) = 0;
  virtual void SetBurnedDiscsTotal(const std::string& text) = 0;  // Label16
  virtual void SetImageFilesTotal(const std::string& text) = 0;   // Label18
  // Main_Menu.Save_UDF_File_Name: the full path of the image built last.
  virtual std::string LastImageName() = 0;
  virtual void SetLastImageName(const std::string& path) = 0;
  // The session-type page's status bar (Keep_copy_info.StatusBar1): the image
  // chosen for a copy session.
  virtual void ShowSessionImage(const std::string& path) = 0;

protected:
  ~ProductionConsole() = default;
};
inline ProductionConsole& Production_console() { return Link<ProductionConsole>::Get(); }
