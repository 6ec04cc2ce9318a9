// The "Create DVD image file" window: the shared state of every image build
// in its public members, the file list of the last folder intake, a build from
// a dropped VIDEO_TS folder, and the two timers that drive the progress display
// of every build on the main window.
#pragma once
#include <QListWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "common/vbtypes.h"
#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"

class Main_MenuForm : public vb::Form {
public:
  Main_MenuForm() : vb::Form("Main_Menu") {}

  // --- Public members, in declaration order ---------------------------------
  std::string Drop_dir_name;           // VIDEO_TS folder of the next build, no trailing "\"
  int16_t Counter = 0;                 // progress step, 0 to 500
  int16_t Processing_Stop_value = 0;   // 500, the last progress step
  Flag processing_stop = vbFalse;      // the build's last step has returned
  Flag Opertion_Stop = vbFalse;        // a stop was asked for during the build
  std::string Save_UDF_File_Name;      // full path of the image being or last built
  std::string UDF_Date, UDF_Date_H, UDF_Date_L;
  std::string UDF_Month, UDF_Month_H, UDF_Month_L;
  std::string UDF_Year, UDF_Year_H, UDF_Year_L, UDF_Year_H_1, UDF_Year_L_1, UDF_Year_H_2, UDF_Year_L_2;
  std::string UDF_Second, UDF_Second_H, UDF_Second_L;
  std::string UDF_Minute, UDF_Minute_H, UDF_Minute_L;
  std::string UDF_Hour, UDF_Hour_H, UDF_Hour_L;
  int32_t remain_play_time = 0;        // remaining build time in minutes, as last shown

  // --- Controls (touching one loads the window hidden) -----------------------
  QListWidget* List1() { EnsureLoaded(); return List1_; }
  vb::StatusBar* StatusBar1() { EnsureLoaded(); return StatusBar1_; }
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }
  vb::Timer* Timer11() { EnsureLoaded(); return Timer11_; }   // progress animation, 20 ms
  vb::Timer* Timer12() { EnsureLoaded(); return Timer12_; }   // remaining-time countdown, 60 s

  // Handlers, public so tests can run them as the events would.
  void DropVideoTsFolder(const std::vector<std::string>& winPaths);
  void CreateImageFromWindow();
  void AnimateImageProgress();
  void CountDownImageTime();

  // List lines by position: writing just past the last line adds one.
  int ListCount();
  std::string ListLine(int pos);
  void SetListLine(int pos, const std::string& text);

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;    // InitImageWindow
  void OnUnload() override;  // CloseImageWindow
  // A build in progress keeps the window (and with it the image files) open.
  bool QueryUnload() override;

private:
  QListWidget* List1_{};
  vb::StatusBar* StatusBar1_{};
  vb::CommandButton* Command1_{};
  vb::Timer *Timer11_{}, *Timer12_{};
};

inline Main_MenuForm& Main_Menu() { return vb::Instance<Main_MenuForm>(); }
