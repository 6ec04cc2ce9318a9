// The "Virtual drive" dialog: maps the folder above a VIDEO_TS folder to a drive
// letter of its own, so the folder plays like a disc; and its browse dialog.
#pragma once
#include <QListWidget>
#include <string>

#include "common/main_window_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class Logic_drivesForm : public vb::Form, public VirtualDriveMapping {
public:
  Logic_drivesForm() : vb::Form("Logic_drives") {}

  vb::StatusBar* StatusBar1() { EnsureLoaded(); return StatusBar1_; }  // drive list
  vb::StatusBar* StatusBar2() { EnsureLoaded(); return StatusBar2_; }  // mapping folder
  vb::TextBox* Text1() { EnsureLoaded(); return Text1_; }              // entry letter
  vb::TextBox* Text2() { EnsureLoaded(); return Text2_; }              // default drive
  vb::CheckBox* Check1() { EnsureLoaded(); return Check1_; }
  vb::CommandButton* Browse() { EnsureLoaded(); return Browse_; }
  vb::CommandButton* Define() { EnsureLoaded(); return Define_; }
  vb::CommandButton* Remove() { EnsureLoaded(); return Remove_; }
  vb::CommandButton* Exit() { EnsureLoaded(); return Exit_; }

  void SetMappingFolder(const std::string& folder) override { StatusBar2()->SetSimpleText(folder); }

  void Browse_Click();
  void Define_Click();
  void Exit_Click();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  void OnCloseRequested() override {}   // "Exit" is the only way to close it

private:
  vb::StatusBar *StatusBar1_{}, *StatusBar2_{};
  vb::TextBox *Text1_{}, *Text2_{};
  vb::CheckBox* Check1_{};
  vb::CommandButton *Browse_{}, *Define_{}, *Remove_{}, *Exit_{};
};
inline Logic_drivesForm& Logic_drives() { return vb::Instance<Logic_drivesForm>(); }

// "Virtual drive mapping directory": picks a VIDEO_TS folder.
class DIR_path_1Form : public vb::Form {
public:
  DIR_path_1Form() : vb::Form("DIR_path_1") {}
  std::string mapping_dir;   // the chosen folder, ending in "\"

  vb::ComboBox* Drive1() { EnsureLoaded(); return Drive1_; }
  QListWidget* Dir1() { EnsureLoaded(); return Dir1_; }
  vb::TextBox* Text1() { EnsureLoaded(); return Text1_; }
  // The folder list's path (Windows path, no trailing "\" except on a root).
  std::string DirPath() const { return path_; }
  void SetDirPath(const std::string& winPath);   // as the operator's click would
  void OK_Click();
  void Cancel_Click() { Unload(); }

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  void Drive1_Change();
  void FillFolders();
  vb::ComboBox* Drive1_{};
  QListWidget* Dir1_{};
  vb::TextBox* Text1_{};
  std::string path_;
};
inline DIR_path_1Form& DIR_path_1() { return vb::Instance<DIR_path_1Form>(); }

// The DosDevice module: work on the controls of Logic_drives and show their
// own messages.
void ListDosDrives();
void DefineVirtualDrive();
void RemoveVirtualDrive();
