// The form "Recording Status": the cancel request of a running record or
// verify operation, and the recorder's progress turned into texts. The
// operations load it hidden and unload it at their end; what it reports goes
// to the main window's work-status line and progress bar.
#pragma once
#include <cstdint>

#include "common/vbtypes.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class RecordingStatusForm : public vb::Form {
public:
  RecordingStatusForm() : vb::Form("RecordingStatus") {}

  Flag bCancel = vbFalse;  // a cancel was asked for; cleared at every load

  vb::Label* driveName() { EnsureLoaded(); return driveName_; }
  vb::Label* Status() { EnsureLoaded(); return Status_; }
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "Cancel"
  vb::ProgressBar* ProgressBar1() { EnsureLoaded(); return ProgressBar1_; }

  void Command1_Click() { bCancel = vbTrue; }
  void UpdateUDAStatus(int32_t& percent);
  void SetStatusAsLeadIn();
  void SetStatusAsLeadOut();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  QWidget* MakeWindow() override;

private:
  void ShowPhase(const char* text);
  vb::Label *driveName_{}, *Status_{};
  vb::CommandButton* Command1_{};
  vb::ProgressBar* ProgressBar1_{};
};
inline RecordingStatusForm& RecordingStatus() { return vb::Instance<RecordingStatusForm>(); }

// IsCancelRequested of the module New_writer: the form's bCancel.
inline Flag IsCancelRequested(RecordingStatusForm& form) { return form.bCancel; }
