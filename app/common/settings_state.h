// The public members of the settings dialogs that other subsystems read or
// write: plain data that outlive the windows. The dialogs derive from these.
#pragma once
#include <string>

#include "common/links.h"
#include "common/vbtypes.h"

// The Properties dialog "Advanced_table".
struct Advanced_tableState {
  std::string Advanced_Set_time;   // hh:mm:ss built from the three time fields
  Flag DVD_LOOP_Value = vbFalse;   // True: "Single play" (stop at the title's end)
  Flag temp_Option3 = vbFalse;     // PCM chosen at the last OK
  Flag temp_Option5 = vbFalse;     // Single play chosen at the last OK
  int16_t temp_check1 = 0, temp_check2 = 0, temp_check3 = 0, temp_check4 = 0, temp_check5 = 0;
  std::string temp_set_time = "02:00:00";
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
