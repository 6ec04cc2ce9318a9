// The VOB list window: shows the VOB set that discovery found, with the input
// path and the output folder; the stage-2 intake takes the names back from it.
#pragma once
#include <QListWidget>
#include <string>

#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class VOB_ListForm : public vb::Form {
public:
  VOB_ListForm();

  QListWidget* List1() { EnsureLoaded(); return List1_; }
  vb::Label* Label4() { EnsureLoaded(); return Label4_; }   // input file path
  vb::Label* Label5() { EnsureLoaded(); return Label5_; }   // output directory
  // Row `row` of List1 ("" beyond its end).
  std::string ListRow(int row);

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  QListWidget* List1_{};
  vb::Label *Label4_{}, *Label5_{};
};

inline VOB_ListForm& VOB_List() { return vb::Instance<VOB_ListForm>(); }
