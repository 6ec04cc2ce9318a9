// Form runtime with the Windows GUI run time's semantics the program relies on.
//
// - One instance per form class, created on first use (vb::Instance<F>()).
// - Public members are plain data of the class: they survive unload and reload.
// - Load creates the window and its controls (Build), then runs the load step
//   (OnLoad). Touching a control of an unloaded form loads it hidden: control
//   accessors call EnsureLoaded().
// - Unload runs the unload step (OnUnload), then destroys window and controls.
//   A form may refuse (QueryUnload returns false), as the main window does while
//   a job runs.
// - Show modeless, or modal (returns when the form is hidden or unloaded).
// - Keys as in a Windows dialog: Enter presses the button that has the focus,
//   else the default button; Esc presses the cancel button. Closing the window
//   from its caption bar is the cancel button's press too (refused while it is
//   disabled), so a window manager's close box never leaves a form by a way
//   the form does not offer.
//
// Controls carry their designed names as member name and objectName.
#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

namespace vb {

class Form {
public:
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  bool IsLoaded() const { return window_ != nullptr; }
  void Load();                  // no-op when loaded
  bool Unload();                // false when refused; true when unloaded (or was not)
  void Show(bool modal = false);
  void Hide();
  bool Visible() const;
  QWidget* Window();            // loads when needed
  const char* FormName() const { return name_; }

  // Every form that exists (for a test's clean-up and for shutdown).
  static void UnloadAllForTests();

  // Where a window opens at its first showing after a load: centred over the
  // owner window (the main window; the screen while it is not shown), or on
  // the screen. Always inside the screen's work area.
  // BesideOwner: beside the owner window, else over its lower part, so both stay
  // within reach (centred on the screen while the owner is not shown).
  enum class StartUp { CenterOwner, CenterScreen, BesideOwner };
  static void SetOwnerForm(Form* owner);

protected:
  explicit Form(const char* name);
  void EnsureLoaded() { if (!window_) Load(); }
  // Create the window's controls as children of `w` (set caption, size, layout).
  virtual void Build(QWidget* w) = 0;
  virtual void OnLoad() {}
  virtual bool QueryUnload() { return true; }
  virtual void OnUnload() {}
  // Called when the window is closed from its caption bar: the cancel button's
  // press when the form has one (nothing while it is disabled), else Unload().
  virtual void OnCloseRequested();
  // Make a fresh top-level widget for the form (override for dialogs with a
  // special window kind).
  virtual QWidget* MakeWindow();
  void SetStartUpPosition(StartUp p) { startUp_ = p; }
  // Esc and the caption bar's close press this button, the dialog's own way
  // out (call from Build).
  void SetCancelButton(QAbstractButton* b);

private:
  void PlaceOnScreen();
  bool PressDefaultButton();
  friend class FormWindow;
  friend class FormKeys;
  QPointer<QAbstractButton> cancel_;
  const char* name_;
  QWidget* window_ = nullptr;
  bool loading_ = false;
  bool modalRunning_ = false;
  bool placed_ = false;
  StartUp startUp_ = StartUp::CenterOwner;
};

// Moves a top-level window to the centre of the owner form's window (when
// `overOwner` and that window is shown) or of the screen, inside the screen.
void CenterWindow(QWidget* w, bool overOwner = true);
// Moves a top-level window beside the owner form's window, else below over
// its lower two thirds (its menus and buttons stay free), else where it covers least,
// inside the screen (centred on the screen while the owner is not shown).
void PlaceBesideOwner(QWidget* w);

// Brings a shown window to the front and gives it the focus, asking the
// platform only for what it can do (the offscreen platform has no stacking).
void BringToFront(QWidget* w);

// The one instance of form class F.
template <class F>
F& Instance() {
  static F* f = new F();  // never destroyed: members live for the process
  return *f;
}

}  // namespace vb
