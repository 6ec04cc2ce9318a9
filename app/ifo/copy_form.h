// The hidden form that carries the shell copies: the VOB set into the output
// folder, and a logo sample's file into the first free logo slot. Never shown;
// its window owns the shell's progress dialog.
#pragma once
#include "common/job_form_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class copy_formForm : public vb::Form, public LogoSlotCopy {
public:
  copy_formForm() : vb::Form("copy_form") {}

  // Shell-copies VobFileNames(1..VobFileCount) to the output folder as
  // VTS_01_1.VOB, VTS_01_2.VOB ...; stops at the first failed or cancelled
  // copy after its messages and returns false.
  bool copy_processing();
  // Copies LogoSourceFolder\LogoFileName into the first logo slot that holds
  // no file of that name and names the slot after the source folder.
  void logo_file_copy_processing() override;

protected:
  void Build(QWidget* w) override;

private:
  vb::Label* Label1_{};
};

inline copy_formForm& copy_form() { return vb::Instance<copy_formForm>(); }
