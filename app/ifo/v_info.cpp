#include "ifo/v_info.h"

#include <QGridLayout>
#include <QLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ifo/IFO_main.h"

V_infoForm::V_infoForm() : vb::Form("V_info") {}

void V_infoForm::Build(QWidget* w) {
  w->setWindowTitle("VOB Files Information");
  // Fixed dialog border without minimise, maximise or control box.
  w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* frame = new QGroupBox(w);
  frame->setObjectName("Frame1");
  auto* grid = new QGridLayout(frame);
  struct Row { const char* caption; const char* captionName; const char* valueName; };
  static const Row rows[7] = {
      {"VOB File Information:", "Label8", "Label11"}, {"TV system:", "Label2", "Label14"},
      {"Resolution:", "Label3", "Label15"},           {"Aspect ratio:", "Label4", "Label16"},
      {"Frame rate:", "Label5", "Label17"},           {"Audio Coding Mode:", "Label18", "Label20"},
      {"Chroma:", "Label7", "Label19"},
  };
  // The window shows chroma above the audio line; the keepers follow the table order.
  static const int shownAt[7] = {0, 1, 2, 3, 4, 6, 5};
  // The window is fixed: every value column is as wide as the longest text
  // a probe writes, so no value is cut when it arrives.
  static const char* const longest[] = {"Linear PCM", "720 x 576", "720 x 480", "704 x 576", "29.97",
                                        "16:9", "4:2:0", "4:4:4", "NTSC", "MPEG", "AC-3"};
  int valueWidth = 0;
  for (const char* t : longest) valueWidth = std::max(valueWidth, w->fontMetrics().horizontalAdvance(t));
  for (int i = 0; i < 7; ++i) {
    grid->addWidget(new vb::Label(rows[i].captionName, rows[i].caption, frame), shownAt[i], 0);
    value_[i] = new vb::Label(rows[i].valueName, {}, frame);
    value_[i]->setMinimumWidth(valueWidth + 4);
    grid->addWidget(value_[i], shownAt[i], 1);
  }
  Command1_ = new vb::CommandButton("Command1", "OK", w);
  QObject::connect(Command1_, &QPushButton::clicked, [this] { SaveVobInfo(); });
  auto* box = new QVBoxLayout(w);
  box->addWidget(frame);
  box->addWidget(Command1_, 0, Qt::AlignRight);
  box->setSizeConstraint(QLayout::SetNoConstraint);
  w->setFixedSize(w->sizeHint());
  SetCancelButton(Command1_);  // Esc is OK, its only way out
}

namespace {
// IFO_main's keeper of each value label, in the order of value_.
std::string* KeeperOf(IFO_mainForm& job, int i) {
  std::string* keepers[7] = {&job.Info_keeper1, &job.Info_keeper2, &job.Info_keeper3, &job.Info_keeper4,
                             &job.Info_keeper5, &job.Info_keeper6, &job.Info_keeper7};
  return keepers[i];
}
}  // namespace

void V_infoForm::RestoreVobInfo() {
  for (int i = 0; i < 7; ++i) value_[i]->SetCaption(*KeeperOf(IFO_main(), i));
}

void V_infoForm::SaveVobInfo() {
  for (int i = 0; i < 7; ++i) *KeeperOf(IFO_main(), i) = value_[i]->Caption();
  Unload();
}

void ShowVobInformation() { V_info().Show(false); }
