// The Properties dialog "Advanced_table": the job's parameters. Only the
// members other subsystems read are here until the dialog itself is built.
#pragma once
#include <string>

#include "common/settings_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class Advanced_tableForm : public vb::Form, public Advanced_tableState {
public:
  Advanced_tableForm() : vb::Form("Advanced_table") {}
  vb::Label* Label11() { EnsureLoaded(); return Label11_; }   // encoder board type

protected:
  void Build(QWidget* w) override {
    w->setObjectName("Advanced_table");
    Label11_ = new vb::Label("Label11", "", w);
  }

private:
  vb::Label* Label11_{};
};
inline Advanced_tableForm& Advanced_table() { return vb::Instance<Advanced_tableForm>(); }
