// The logo dialog "Select Logo": ten logo slots Sample1 .. Sample10.
#pragma once
#include <string>
#include <variant>

#include "common/vbtypes.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class Logo_choiceForm : public vb::Form {
public:
  Logo_choiceForm() : vb::Form("Logo_choice") {}
  // The selected slot, 1 to 10 (a Variant: nothing guarantees the range).
  double Logo_sample_flag = 0;
  Flag Temp_option_value[11] = {};   // Temp_option1_value .. Temp_option10_value at [1]..[10]

  // Option1 .. Option10 (index 1..10).
  vb::OptionButton* Option(int n) { EnsureLoaded(); return Option_[n]; }

protected:
  void Build(QWidget* w) override;

private:
  vb::OptionButton* Option_[11] = {};
};
inline Logo_choiceForm& Logo_choice() { return vb::Instance<Logo_choiceForm>(); }
