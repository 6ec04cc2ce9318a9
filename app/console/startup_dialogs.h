// The start-up pages before the main window: the start form with its legal
// warning, the splash behind it, the session type and the region code. Each
// page unloads itself when it hands over; "Exit" and "I don't agree" end the
// program at once, saving nothing, and so do Esc and a window manager's close
// box on a page. Their choices live on in common's state
// objects (Keep_copy_info_state, Set_region_code_state, DVD_copy_right_state).
#pragma once
#include <QFrame>

#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

// The start form: board serial, one instance only, the splash, the warning.
class DVD_copy_rightForm : public vb::Form {
public:
  DVD_copy_rightForm() : vb::Form("DVD_copy_right") {}
  vb::Label* Label(int n) { EnsureLoaded(); return Label_[n]; }   // Label1 .. Label8
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // " I Agree"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "I don't agree"

  void AcceptCopyrightWarning();
  void RefuseCopyrightWarning();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;  // StartApplication

private:
  vb::Label* Label_[9] = {};
  vb::CommandButton *Command1_{}, *Command2_{};
};
inline DVD_copy_rightForm& DVD_copy_right() { return vb::Instance<DVD_copy_rightForm>(); }

// The splash: one picture, centred, no controls.
class WelcomeForm : public vb::Form {
public:
  WelcomeForm() : vb::Form("Welcome") {}

protected:
  void Build(QWidget* w) override;
  // It stays until the main window's start-up closes it.
  void OnCloseRequested() override {}
};
inline WelcomeForm& Welcome() { return vb::Instance<WelcomeForm>(); }

// The session type: a new recording, or copies of an image made earlier.
class Keep_copy_infoForm : public vb::Form {
public:
  Keep_copy_infoForm() : vb::Form("Keep_copy_info") {}
  vb::OptionButton* Option1() { EnsureLoaded(); return Option1_; }  // "New recording session"
  vb::OptionButton* Option2() { EnsureLoaded(); return Option2_; }  // "Produce copy of previous session"
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "Next"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "Exit"
  vb::StatusBar* StatusBar1() { EnsureLoaded(); return StatusBar1_; }  // the image chosen

  void SessionTypeNext();
  void SessionTypeExit();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  vb::OptionButton *Option1_{}, *Option2_{};
  vb::CommandButton *Command1_{}, *Command2_{};
  vb::StatusBar* StatusBar1_{};
};
inline Keep_copy_infoForm& Keep_copy_info() { return vb::Instance<Keep_copy_infoForm>(); }

// The region code of the disc: "1" .. "6" or "ALL", or whatever is typed.
class Set_region_codeForm : public vb::Form {
public:
  Set_region_codeForm() : vb::Form("Set_region_code") {}
  vb::ComboBox* Combo1() { EnsureLoaded(); return Combo1_; }
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "Back"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "Next"
  vb::CommandButton* Command3() { EnsureLoaded(); return Command3_; }  // "Exit"

  void RegionCodeBack();
  void RegionCodeNext();
  void RegionCodeExit();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;  // LoadRegionCodePage

private:
  vb::ComboBox* Combo1_{};
  vb::CommandButton *Command1_{}, *Command2_{}, *Command3_{};
};
inline Set_region_codeForm& Set_region_code() { return vb::Instance<Set_region_codeForm>(); }

// The look the start-up pages share: a fixed window with no caption bar and no
// taskbar button, a raised panel filling it, centred on the screen.
QFrame* StartupPage(QWidget* w, int width, int height);
// The forms' bold text (9.75 points), `factor` times as large.
QFont Enlarged(QFont f, double factor);
