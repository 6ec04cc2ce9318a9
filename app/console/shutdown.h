// The end of the program: closing the main window (its close box or File >
// Exit) is refused while a job runs; otherwise the encoder program is told to
// exit, the settings files are written, and the closing notice ends the
// process 5 s later.
#pragma once
#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"

// A job runs (the main button is disabled, or Freeze_exit is set): the main
// window stays open and nothing else happens.
bool CloseRefused();

// The main window's unload step once the close is allowed.
void ShutDownMainWindow();

// Writes "parameter_keeper" and "Logo_name_keeper" from the members they keep.
// Play mode and audio format stay as the file holds them while the Properties
// dialog's OK has not been used in this run. Each file is tried; throws,
// naming each file that could not be written (that old file stays whole).
void WriteSettingsFiles();

// The closing notice "Strell-DVD Exit".
class Strell_ExitForm : public vb::Form {
public:
  Strell_ExitForm() : vb::Form("Strell_Exit") {}
  vb::Label* Label1() { EnsureLoaded(); return Label1_; }
  vb::Timer* Timer1() { EnsureLoaded(); return Timer1_; }
  void EndAfterUnloadNotice();
  int exitCode = 0;  // 1 after a start-up that failed

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  QWidget* MakeWindow() override;

private:
  vb::Label* Label1_{};
  vb::Timer* Timer1_{};
};
inline Strell_ExitForm& Strell_Exit() { return vb::Instance<Strell_ExitForm>(); }
