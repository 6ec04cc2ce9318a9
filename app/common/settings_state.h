// The public members of the settings dialogs that other subsystems read or
// write: plain data that outlive the windows. The dialogs derive from these.
#pragma once
#include <string>

#include "common/links.h"
#include "common/vbtypes.h"

// The Properties dialog "Advanced_table": the job's parameters, in
// declaration order.
struct Advanced_tableState {
  std::string Advanced_Set_time;   // hh:mm:ss built from the three time fields
  std::string temp_set_time;       // Advanced_Set_time at the last OK; empty before
  Flag advanced_ok_flag = vbFalse; // OK has been used since start-up
  // Check values (0 clear, 1 set, 2 greyed) at the last OK: Test, Write,
  // Verify, Preview before writing; "Add Logo" is the number read from the
  // settings file at start-up until an OK.
  int16_t temp_check1 = 0, temp_check2 = 0, temp_check3 = 2, temp_check4 = 1;
  double temp_check5 = 0;
  bool temp_check5_Enable = false; // a logo sample exists: "Add Logo" may be enabled
  // NTSC, PAL, PCM, Dolby Digital, Single play, Loop, 3.9GB, 4.7GB at the last OK.
  Flag temp_Option1 = vbFalse, temp_Option2 = vbFalse, temp_Option3 = vbFalse, temp_Option4 = vbFalse,
       temp_Option5 = vbFalse, temp_Option6 = vbFalse, temp_Option7 = vbFalse, temp_Option8 = vbFalse;
  Flag wrong_letter = vbFalse;     // the last key typed into a time field was no digit
  Flag DVD_LOOP_Value = vbFalse;   // True: "Single play" (stop at the title's end)
  std::string TV_setting = "NTSC"; // "NTSC" or "PAL "
  Flag DVD_write_flag_M = vbFalse; // a writing action is ticked
};
inline Advanced_tableState& Advanced_table_state() { return Link<Advanced_tableState>::Get(); }

// The logo dialog "Logo_choice".
struct Logo_choiceState {
  // The selected slot, 1 to 10 (a Variant: nothing guarantees the range).
  double Logo_sample_flag = 0;
  Flag Temp_option_value[11] = {};   // Temp_option1_value .. Temp_option10_value at [1]..[10]
};
inline Logo_choiceState& Logo_choice_state() { return Link<Logo_choiceState>::Get(); }

// The logo slot copy names a slot's option button (Logo_choice.Option1 ..
// Option10) after the logo it copied; that loads the dialog hidden.
class LogoSlotCaptions {
public:
  virtual void SetSlotCaption(int slot, const std::string& caption) = 0;

protected:
  ~LogoSlotCaptions() = default;
};
inline LogoSlotCaptions& Logo_slot_captions() { return Link<LogoSlotCaptions>::Get(); }
