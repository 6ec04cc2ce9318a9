// The start-up work-folder page and the work-folder dialog. Only the members
// other subsystems read are here until the dialogs are built.
#pragma once
#include <string>

#include "common/main_window_state.h"
#include "platform/vb_forms.h"

class Set_work_directoryForm : public vb::Form, public Set_work_directoryState {
public:
  Set_work_directoryForm() : vb::Form("Set_work_directory") {}

protected:
  void Build(QWidget* w) override { w->setWindowTitle("Work Directory"); }
};
inline Set_work_directoryForm& Set_work_directory() { return vb::Instance<Set_work_directoryForm>(); }

class work_directoryForm : public vb::Form {
public:
  work_directoryForm() : vb::Form("work_directory") {}
  std::string work_directory;   // the work folder, ending in "\VIDEO_TS\"

protected:
  void Build(QWidget* w) override { w->setWindowTitle("Work Directory"); }
};
inline work_directoryForm& work_directory() { return vb::Instance<work_directoryForm>(); }
