// Rows the settings dialogs share.
#pragma once
#include <QBoxLayout>
#include <QGroupBox>

#include "platform/vb_controls.h"

// "OK" (Command1) and "Cancel" (Command2) at the right of a row.
inline QHBoxLayout* OkCancelRow(QWidget* w, vb::CommandButton** ok, vb::CommandButton** cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  *ok = new vb::CommandButton("Command1", "OK", w);
  *cancel = new vb::CommandButton("Command2", "Cancel", w);
  row->addWidget(*ok);
  row->addWidget(*cancel);
  return row;
}

// A frame holding a caption and one exclusive pair of options beneath it.
inline QGroupBox* OptionPair(QWidget* parent, const char* frame, const char* label, const char* caption,
                             vb::OptionButton** first, const char* firstName, const char* firstCaption,
                             vb::OptionButton** second, const char* secondName, const char* secondCaption) {
  auto* box = new QGroupBox(parent);
  box->setObjectName(frame);
  auto* lay = new QVBoxLayout(box);
  lay->addWidget(new vb::Label(label, caption, box));
  *first = new vb::OptionButton(firstName, firstCaption, box);
  *second = new vb::OptionButton(secondName, secondCaption, box);
  lay->addWidget(*first);
  lay->addWidget(*second);
  return box;
}
