// The job confirmation "Strell-VOZ1.04": the parameters of the job about to
// start, and Yes or No. The job runner shows it modeless, reads the answer from
// Confirm_Yes and closes it itself when no answer comes in time. It changes
// no parameter.
#pragma once
#include "common/job_members.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class Confirm_messageForm : public vb::Form {
public:
  Confirm_messageForm() : vb::Form("Confirm_message") {}

  vb::Label* Label3() { EnsureLoaded(); return Label_[3]; }  // encoding time
  vb::Label* Label4() { EnsureLoaded(); return Label_[4]; }  // audio mode
  vb::Label* Label5() { EnsureLoaded(); return Label_[5]; }  // disc size
  vb::Label* Label6() { EnsureLoaded(); return Label_[6]; }  // play mode
  vb::Label* Label7() { EnsureLoaded(); return Label_[7]; }  // add logo
  vb::Label* Label8() { EnsureLoaded(); return Label_[8]; }  // region code
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "Yes"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "No"

  void Command1_Click();
  void Command2_Click();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  QWidget* MakeWindow() override;

private:
  vb::Label* Label_[9] = {};
  vb::CommandButton *Command1_{}, *Command2_{};
};
inline Confirm_messageForm& Confirm_message() { return vb::Instance<Confirm_messageForm>(); }
