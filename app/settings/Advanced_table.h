// The Properties dialog "Advanced_table": the job's parameters. Only the
// members other subsystems read are here until the dialog itself is built.
#pragma once
#include <string>

#include "common/vbtypes.h"
#include "platform/vb_forms.h"

class Advanced_tableForm : public vb::Form {
public:
  Advanced_tableForm() : vb::Form("Advanced_table") {}
  Flag DVD_LOOP_Value = vbFalse;   // True: "Single play" (stop at the title's end)
  Flag temp_Option3 = vbFalse;     // PCM chosen at the last OK
  Flag temp_Option5 = vbFalse;     // Single play chosen at the last OK
  int16_t temp_check1 = 0, temp_check2 = 0, temp_check3 = 0, temp_check4 = 0, temp_check5 = 0;
  std::string temp_set_time = "02:00:00";

protected:
  void Build(QWidget* w) override { w->setObjectName("Advanced_table"); }
};
inline Advanced_tableForm& Advanced_table() { return vb::Instance<Advanced_tableForm>(); }
