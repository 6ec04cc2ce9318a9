/*
 * Offers three mutually alternative menu choices and remembers the one taken. A click stores the
 * state of the three buttons in the keeper flags at once, so OK has nothing left to save and only
 * unloads. The next load puts the flags back on the buttons; the keepers start as vbFalse, so a
 * first load selects nothing unless they were set beforehand.
 */
#include "settings/DVD_Menu_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

void DVD_Menu_formForm::Build(QWidget* w) {
  w->setWindowTitle("DVD Menu Selection");
  w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* outer = new QVBoxLayout(w);
  auto* frame = new QGroupBox(w);
  frame->setObjectName("Frame1");
  auto* lay = new QVBoxLayout(frame);
  const char* captions[] = {"", "Without DVD Menu", "DVD Title Menu", "DVD Root Menu"};
  const char* names[] = {"", "Option1", "Option2", "Option3"};
  for (int n = 1; n <= 3; ++n) {
    Option_[n] = new vb::OptionButton(names[n], captions[n], frame);
    Option_[n]->OnClick = [this, n] { SelectMenu(n); };
    lay->addWidget(Option_[n]);
  }
  outer->addWidget(frame);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Command1_ = new vb::CommandButton("Command1", "OK", w);
  buttons->addWidget(Command1_);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { Unload(); });
}

void DVD_Menu_formForm::OnLoad() {
  Option_[1]->SetValue(DVD_option1_keeper != vbFalse);
  Option_[2]->SetValue(DVD_option2_keeper != vbFalse);
  Option_[3]->SetValue(DVD_option3_keeper != vbFalse);
}

void DVD_Menu_formForm::SelectMenu(int n) {
  // The activity flag comes from the clicked index, the keepers from the buttons: a click on
  // option 3 gives vbTrue here.
  DVD_Menu_activity = ToFlag(n != 1);
  DVD_option1_keeper = ToFlag(Option_[1]->Value());
  DVD_option2_keeper = ToFlag(Option_[2]->Value());
  DVD_option3_keeper = ToFlag(Option_[3]->Value());
}
