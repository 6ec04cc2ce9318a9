// The menu-choice form "DVD Menu Selection": which menu layout the disc gets.
// Never shown; the navigation-file writers ask whether "DVD Root Menu" is
// selected, which loads it hidden once.
#pragma once
#include "common/vbtypes.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class DVD_Menu_formForm : public vb::Form {
public:
  DVD_Menu_formForm() : vb::Form("DVD_Menu_form") {}
  Flag DVD_option1_keeper = vbFalse;   // kept state of "Without DVD Menu"
  Flag DVD_option2_keeper = vbFalse;   // "DVD Title Menu"
  Flag DVD_option3_keeper = vbFalse;   // "DVD Root Menu"
  Flag DVD_Menu_activity = vbFalse;    // a menu was chosen here (nothing reads it)
  vb::OptionButton* Option1() { EnsureLoaded(); return Option_[1]; }
  vb::OptionButton* Option2() { EnsureLoaded(); return Option_[2]; }
  vb::OptionButton* Option3() { EnsureLoaded(); return Option_[3]; }  // the Root variant
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  void SelectMenu(int n);
  vb::OptionButton* Option_[4] = {};
  vb::CommandButton* Command1_{};
};
inline DVD_Menu_formForm& DVD_Menu_form() { return vb::Instance<DVD_Menu_formForm>(); }
