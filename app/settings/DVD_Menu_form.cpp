#include "settings/DVD_Menu_form.h"

#include <QVBoxLayout>

void DVD_Menu_formForm::Build(QWidget* w) {
  auto* lay = new QVBoxLayout(w);
  Option1_ = new vb::OptionButton("Option1", "Logo", w);
  Option2_ = new vb::OptionButton("Option2", "Logo and menu", w);
  Option3_ = new vb::OptionButton("Option3", "Root menu", w);
  for (auto* o : {Option1_, Option2_, Option3_}) lay->addWidget(o);
}

void DVD_Menu_formForm::OnLoad() {
  // The kept choice comes back with every load.
  Option1_->setChecked(DVD_option1_keeper != 0);
  Option2_->setChecked(DVD_option2_keeper != 0);
  Option3_->setChecked(DVD_option3_keeper != 0);
}
