// The hidden IFO job form: the input VOB path and output folder (with their
// history lists), the cancel bridge, the progress animation, the drop-mode
// timer and the IFO job's public members. Never shown.
#pragma once
#include <string>

#include "common/job_form_state.h"
#include "common/vbtypes.h"
#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"

class IFO_mainForm : public vb::Form, public JobFormOutput {
public:
  IFO_mainForm();

  // --- Public members, in declaration order ---------------------------------
  double Copy_vob = 2;                 // placement mode of the placement step
  std::string Select_file;
  Flag File_path = vbFalse;
  std::string File_type;
  std::string VOB_Directory;           // folder of the input VOB set, no trailing "\"
  std::string VOB_File_name;
  Flag keep_op4 = vbFalse, keep_op3 = vbFalse;
  std::string combox_keep0, combox_keep1, combox_keep2, combox_keep3, combox_keep4,
      combox_keep5, combox_keep6;
  Flag start_display_flag = vbFalse;
  Flag end_display_flag = vbFalse;     // True: the title loops; False: stop at its end
  int16_t Counter = 0;                 // position of the progress animation
  Flag processing_time = vbFalse;
  Flag processing_stop = vbFalse;      // True: the animation completes and stops
  double Processing_Stop_value = 500;
  Flag Cancel_key = vbFalse;
  Flag processing_vob_ready = vbFalse; // the animation has completed
  std::string Change_dir_keeper;
  Flag Change_dir_keeper_flag = vbFalse;
  // V_info's value captions while it is closed; Info_keeper8 is not used.
  std::string Info_keeper1, Info_keeper2, Info_keeper3, Info_keeper4, Info_keeper5, Info_keeper6,
      Info_keeper7, Info_keeper8;
  Flag key_pressing_flay1 = vbFalse, key_pressing_flay2 = vbFalse;
  Flag DragDrop_Dir_path_flag1 = vbFalse, DragDrop_Dir_path_flag2 = vbFalse;
  std::string Drag_Dir_message_keeper;
  Flag key_press_Entry = vbFalse;
  std::string Virtual_drive_text2_keeper = "K";
  double Virtual_drive_auto_define_Falg = 1;
  double Combol_keep = 0;
  double Combol_keep2 = 0;
  std::string Drop_string;
  Flag IFO_main_form_drop = vbFalse;
  double Copy_vob_keeper = 2;
  double Output_directoy_confirm1 = 0;

  // --- Controls --------------------------------------------------------------
  vb::ComboBox* Combo1() { EnsureLoaded(); return Combo1_; }  // input VOB path
  vb::ComboBox* Combo2() { EnsureLoaded(); return Combo2_; }  // output folder
  vb::Timer* Timer1() { EnsureLoaded(); return Timer1_; }     // cancel bridge, 1 ms
  vb::Timer* Timer2() { EnsureLoaded(); return Timer2_; }     // progress animation, 50 ms
  vb::Timer* Timer3() { EnsureLoaded(); return Timer3_; }     // drop-mode run, 100 ms

  void RememberInputPath();
  std::string OutputFolderText() override { return Combo2()->Text(); }

protected:
  void Build(QWidget* w) override;
  void OnLoad() override { InitJobState(); }
  void OnUnload() override { SaveComboHistories(); }
  void InitJobState();
  void SaveComboHistories();

private:
  vb::ComboBox *Combo1_{}, *Combo2_{};
  vb::Timer *Timer1_{}, *Timer2_{}, *Timer3_{};
};

inline IFO_mainForm& IFO_main() { return vb::Instance<IFO_mainForm>(); }
