// The logo dialog "Select Logo": ten logo slots Sample1 .. Sample10.
#pragma once
#include <string>
#include <variant>

#include "common/settings_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class Logo_choiceForm : public vb::Form, public Logo_choiceState, public LogoSlotCaptions {
public:
  Logo_choiceForm() : vb::Form("Logo_choice") {}

  // Option1 .. Option10 (index 1..10).
  vb::OptionButton* Option(int n) { EnsureLoaded(); return Option_[n]; }
  void SetSlotCaption(int slot, const std::string& caption) override { Option(slot)->SetCaption(caption); }

protected:
  void Build(QWidget* w) override;

private:
  vb::OptionButton* Option_[11] = {};
};
inline Logo_choiceForm& Logo_choice() { return vb::Instance<Logo_choiceForm>(); }
