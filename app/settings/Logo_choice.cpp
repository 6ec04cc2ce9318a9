#include "settings/Logo_choice.h"

#include <QVBoxLayout>

void Logo_choiceForm::Build(QWidget* w) {
  w->setWindowTitle("Select Logo");
  auto* lay = new QVBoxLayout(w);
  for (int n = 1; n <= 10; ++n) {
    std::string name = "Option" + std::to_string(n);
    Option_[n] = new vb::OptionButton(name.c_str(), "Sample" + std::to_string(n), w);
    Option_[n]->setObjectName(QString::fromStdString(name));
    lay->addWidget(Option_[n]);
  }
}
