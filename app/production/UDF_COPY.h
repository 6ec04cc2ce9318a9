// The copy session: the choice of an image made earlier (SelectImageToCopy)
// and the dialog "Copy DVD image file" that confirms it with a number of
// copies. The copy counters themselves are UDF_COPY_state().
#pragma once
#include <QScrollBar>
#include <string>

#include "common/job_members.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class UDF_COPYForm : public vb::Form {
public:
  UDF_COPYForm() : vb::Form("UDF_COPY") {}

  vb::Label* Label2() { EnsureLoaded(); return Label_[2]; }   // file name
  vb::Label* Label4() { EnsureLoaded(); return Label_[4]; }   // folder
  vb::Label* Label6() { EnsureLoaded(); return Label_[6]; }   // size
  vb::TextBox* Text1() { EnsureLoaded(); return Text1_; }     // disc copies
  QScrollBar* UpDown1() { EnsureLoaded(); return UpDown1_; }
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "Browse"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "OK"
  vb::CommandButton* Command3() { EnsureLoaded(); return Command3_; }  // "Cancel"

  void Browse_Click();
  void OK_Click();
  void Cancel_Click();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  QWidget* MakeWindow() override;

private:
  void ShowImage(const std::string& path);
  vb::Label* Label_[8] = {};
  vb::TextBox* Text1_{};
  QScrollBar* UpDown1_{};
  vb::CommandButton *Command1_{}, *Command2_{}, *Command3_{};
};
inline UDF_COPYForm& UDF_COPY() { return vb::Instance<UDF_COPYForm>(); }

// The session-type page's choice of an image to copy: the Open dialog; a disc
// image fills Keep_copy_info's choice and the dialog's remembered texts, any
// other file is refused with a message, as a cancel.
void SelectImageToCopy();
// A regular file that starts as a disc image does: the ISO 9660 primary volume
// descriptor at sector 16 or the UDF anchor at sector 256.
bool IsDiscImageFile(const std::string& winPath);
// " 4500 MB" for a file of 4,500,000,000 bytes; empty when it cannot be measured.
std::string ImageSizeText(const std::string& winPath);
// The copies text as a number: its leading numeric part, halves to even; 0
// when there is none.
double CopyCount(const std::string& text);
