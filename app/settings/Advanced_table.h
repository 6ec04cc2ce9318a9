// The Properties dialog "Advanced_table": the parameters of the next job. Its
// public members are the job's parameters for the whole program and keep
// their values while the dialog is unloaded.
#pragma once
#include <QTabWidget>
#include <string>

#include "common/settings_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"
#include "settings/updown.h"

class Advanced_tableForm : public vb::Form, public Advanced_tableState {
public:
  Advanced_tableForm() : vb::Form("Advanced_table") {}

  // The public members are those of Advanced_tableState.

  // --- Controls (touching one loads the dialog hidden) -------------------------
  QTabWidget* SSTab1() { EnsureLoaded(); return SSTab1_; }
  vb::OptionButton* Option(int n) { EnsureLoaded(); return Option_[n]; }  // Option1 .. Option8
  vb::CheckBox* Check(int n) { EnsureLoaded(); return Check_[n]; }        // Check1 .. Check5
  vb::TextBox* Text1() { EnsureLoaded(); return Text_[1]; }   // hours
  vb::TextBox* Text2() { EnsureLoaded(); return Text_[2]; }   // minutes
  vb::TextBox* Text3() { EnsureLoaded(); return Text_[3]; }   // seconds
  vb::TextBox* Text4() { EnsureLoaded(); return Text_[4]; }   // disc copies
  UpDown* UpDownN(int n) { EnsureLoaded(); return UpDown_[n]; }  // UpDown1 copies, 2-4 time
  vb::ComboBox* Combo3() { EnsureLoaded(); return Combo3_; }  // region code
  vb::Label* Label4() { EnsureLoaded(); return Label4_; }     // resolution
  vb::Label* Label6() { EnsureLoaded(); return Label6_; }     // planned bit rate
  vb::Label* Label11() { EnsureLoaded(); return Label11_; }   // encoder board type
  vb::CheckBox* Check5() { return Check(5); }                 // "Add Logo"
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // OK
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // Cancel
  vb::CommandButton* Command3() { EnsureLoaded(); return Command3_; }  // Logo

  // Button handlers, public so that tests and the program can run them as clicks.
  void ApplyProperties();
  void CancelProperties() { Unload(); }
  void ShowLogoDialog();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  bool QueryUnload() override;

private:
  void LoadPropertiesDialog();
  void LoadFromSettingsFile();
  void LoadFromMembers();
  // Locks the inputs while a job runs; `locked_` remembers the state applied.
  void ApplyInputLock(bool locked);
  void FollowMainButton();
  void ShowBitRate();

  void SelectNtsc();
  void SelectPal();
  void SelectPcmAudio();
  void SelectDolbyDigitalAudio();
  void ApplyTestOption();
  void ApplyWriteOption();
  void ApplyVerifyOption();
  void ApplyPreviewOption();
  void ApplyAddLogoOption();
  void UpdateWriteFlag();
  void ClampEncodingHours();
  void NormalizeEncodingMinutes();
  void NormalizeEncodingSeconds();
  void CopyDiscCopiesSpin();
  void CopyTimeSpin(int n);
  void NormalizeTimeFieldsForOk();
  std::string TimeFromFields();

  QTabWidget* SSTab1_{};
  vb::OptionButton* Option_[9] = {};
  vb::CheckBox* Check_[6] = {};
  vb::TextBox* Text_[5] = {};
  UpDown* UpDown_[5] = {};
  vb::ComboBox* Combo3_{};
  vb::Label *Label4_{}, *Label6_{}, *Label11_{};
  vb::CommandButton *Command1_{}, *Command2_{}, *Command3_{};
  vb::Timer* lockWatch_{};
  bool locked_ = false;
};
inline Advanced_tableForm& Advanced_table() { return vb::Instance<Advanced_tableForm>(); }

// A check value as the boxes take it: 0, 1 or 2; anything else reads as 0.
int CheckValue(double v);
// The job summary of the main window's bottom status bar.
std::string JobSummaryText(const std::string& setTime, const std::string& audioMode, int32_t videoBitRate,
                           const std::string& discSize);
// The job is under way when the main button reads "Start", or is disabled with
// any caption but "New job": the dialog's inputs are locked then.
bool PropertiesLocked();
