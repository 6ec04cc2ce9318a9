// The menu-choice form: which menu the disc gets in front of its title.
#pragma once
#include "common/vbtypes.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class DVD_Menu_formForm : public vb::Form {
public:
  DVD_Menu_formForm() : vb::Form("DVD_Menu_form") {}
  Flag DVD_option1_keeper = vbTrue;
  Flag DVD_option2_keeper = vbFalse;
  Flag DVD_option3_keeper = vbFalse;
  Flag DVD_Menu_activity = vbFalse;
  vb::OptionButton* Option1() { EnsureLoaded(); return Option1_; }
  vb::OptionButton* Option2() { EnsureLoaded(); return Option2_; }
  vb::OptionButton* Option3() { EnsureLoaded(); return Option3_; }  // the Root variant

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  vb::OptionButton *Option1_{}, *Option2_{}, *Option3_{};
};
inline DVD_Menu_formForm& DVD_Menu_form() { return vb::Instance<DVD_Menu_formForm>(); }
