// The main window's start-up: from the answered start-up pages to the idle
// station with the default job. It is the main window's load step.
#pragma once
#include <string>

#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

// The notice over the encoder's start: "  Encoder is initializing...".
class first_init_showForm : public vb::Form {
public:
  first_init_showForm() : vb::Form("first_init_show") {}
  vb::Label* Label1() { EnsureLoaded(); return Label1_; }
  vb::StatusBar* StatusBar1() { EnsureLoaded(); return StatusBar1_; }

protected:
  void Build(QWidget* w) override;
  // It stays until the start-up closes it.
  void OnCloseRequested() override {}

private:
  vb::Label* Label1_{};
  vb::StatusBar* StatusBar1_{};
};
inline first_init_showForm& first_init_show() { return vb::Instance<first_init_showForm>(); }

// The main window's load step. A failure before the encoder's links shows the
// start-up trap's message, sets Strell_DVD_init and closes the main window
// (its shutdown then keeps the settings files); from the links on a failing
// step is passed over.
void InitMainWindow();

// The work folder followed by "DVD_kel.vob", with one "\" between them.
std::string RecordingPath(const std::string& folder);

// Replaces the program folder's "Encoder.halv" by the installed project file
// "HvVencCtrl.halv" of the encoder software's folder, through a temporary
// file, so a copy that fails leaves the working file as it was. An installed
// file that cannot be read, or that fails the project-file checks (size,
// length field, magic, version, checksum), leaves the working file untouched;
// the result is then the message for the operator, else empty.
std::string RefreshProjectFile(const std::string& encoderFolder);
