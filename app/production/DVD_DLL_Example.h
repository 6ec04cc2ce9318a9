// The form "DVD DLL Example", never shown: loading it lists the recorders of
// the recorder library in DriveList, whose first entry names the recorder that
// disc writing uses.
#pragma once
#include <QTreeWidget>
#include <cstdint>
#include <string>

#include "platform/vb_forms.h"

class DVD_DLL_ExampleForm : public vb::Form {
public:
  DVD_DLL_ExampleForm() : vb::Form("DVD_DLL_Example") {}

  QTreeWidget* DriveList() { EnsureLoaded(); return DriveList_; }
  // The key of the selected entry (nothing selects one: the first entry); a
  // run-time error when the list is empty.
  std::string SelectedKey();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  QTreeWidget* DriveList_{};
};
inline DVD_DLL_ExampleForm& DVD_DLL_Example() { return vb::Instance<DVD_DLL_ExampleForm>(); }

// SelectedDriveIndex of the module New_writer: the recorder index of every
// library call of stage 4, from the selected entry's key ("K1" -> 1).
int32_t SelectedDriveIndex();
