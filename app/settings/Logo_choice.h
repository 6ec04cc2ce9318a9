// The logo dialog "Select Logo": ten logo slots Sample1 .. Sample10 in the
// program folder's MENU_VOB tree, their add, delete and selection.
#pragma once
#include <string>

#include "common/settings_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"

class Logo_choiceForm : public vb::Form, public Logo_choiceState, public LogoSlotCaptions {
public:
  Logo_choiceForm() : vb::Form("Logo_choice") {}
  // The public members are those of Logo_choiceState.

  vb::OptionButton* Option(int n) { EnsureLoaded(); return Option_[n]; }  // Option1 .. Option10
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }   // OK
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }   // Cancel
  vb::CommandButton* Command3() { EnsureLoaded(); return Command3_; }   // "Add logo file"
  vb::CommandButton* Command4() { EnsureLoaded(); return Command4_; }   // "Delete logo file"
  vb::Label* Label1() { EnsureLoaded(); return Label1_; }               // message line
  void SetSlotCaption(int slot, const std::string& caption) override { Option(slot)->SetCaption(caption); }

  // Button handlers, public so that tests can run them as clicks.
  void OK_Click();
  void Cancel_Click() { Unload(); }
  void AddLogo_Click();
  void DeleteLogo_Click();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  void OnUnload() override;

private:
  // Locks the slot choice, add and delete while a job runs; `locked_`
  // remembers the state applied.
  void ApplyJobLock(bool locked);
  void FollowJob();

  vb::OptionButton* Option_[11] = {};
  vb::CommandButton *Command1_{}, *Command2_{}, *Command3_{}, *Command4_{};
  vb::Label* Label1_{};
  vb::Timer* lockWatch_{};
  bool locked_ = false;
};
inline Logo_choiceForm& Logo_choice() { return vb::Instance<Logo_choiceForm>(); }

// A slot holds a sample while its "VTSM_VOBU.IFO" exists.
bool LogoSlotPresent(int n);
// Windows path of slot n's folder (no trailing "\").
std::string LogoSlotPath(int n);

// Module Add_logo.
void AddLogoSample();
void RefreshLogoSamples();
void DeleteLogoSample();
// Module Chapter_maker.
void SelectDefaultLogoSample();
void SelectFirstAvailableLogo();
