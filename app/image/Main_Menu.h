// The "Create DVD image file" window: the shared state of every image build
// in its public members, the file list of the last folder intake and the
// status bar. Its buttons, Save dialog and timers come with the window.
#pragma once
#include <QListWidget>
#include <cstdint>
#include <string>

#include "common/vbtypes.h"
#include "platform/vb_controls.h"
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

  // List lines by position: writing just past the last line adds one.
  int ListCount();
  std::string ListLine(int pos);
  void SetListLine(int pos, const std::string& text);

protected:
  void Build(QWidget* w) override;
  // Takes the IFO job's output folder (when the job form holds one) and lists it.
  void OnLoad() override;
  // A build in progress keeps the window (and with it the image files) open.
  bool QueryUnload() override;

private:
  QListWidget* List1_{};
  vb::StatusBar* StatusBar1_{};
};

inline Main_MenuForm& Main_Menu() { return vb::Instance<Main_MenuForm>(); }
