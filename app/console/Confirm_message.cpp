#include "console/Confirm_message.h"
#include "console/startup_dialogs.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>

#include "common/main_window_state.h"
#include "common/settings_state.h"

namespace {

constexpr int kWidth = 540, kHeight = 214;

// Fixed border, no caption-bar buttons, no taskbar entry: it closes through
// Yes, No or the job runner only.
class ConfirmWindow : public QWidget {
public:
  ConfirmWindow() : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

QWidget* Confirm_messageForm::MakeWindow() { return new ConfirmWindow(); }

void Confirm_messageForm::Build(QWidget* w) {
  w->setWindowTitle("Strell-VOZ1.04");
  w->setFixedSize(kWidth, kHeight);
  // The dialog font has no bold face at 9.75 points; the headings take the
  // general font, as the start-up pages' headings do.
  const QFont bold = Enlarged(QFont(), 1.0);
  Label_[1] = new vb::Label("Label1", "     Did you set Encoder and DVD parameters for this job?", w);
  Label_[1]->setGeometry(8, 10, kWidth - 16, 22);
  Label_[2] = new vb::Label("Label2", "Please confirm parameters below:", w);
  Label_[2]->setGeometry(16, 38, kWidth - 32, 22);
  for (int i : {1, 2}) Label_[i]->setFont(bold);

  auto* frame = new QGroupBox(w);
  frame->setObjectName("Frame1");
  frame->setGeometry(10, 66, kWidth - 20, 88);
  // Two rows of three: time, audio, logo; play mode, disc size, region.
  const int rows[2][3] = {{3, 4, 7}, {6, 5, 8}};
  // The first column holds the longest lines ("Play mode:  Single play").
  const int left[3] = {10, 210, 370}, width[3] = {196, 156, kWidth - 20 - 370 - 8};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      const int n = rows[r][c];
      const std::string name = "Label" + std::to_string(n);
      Label_[n] = new vb::Label(name.c_str(), "", frame);
      Label_[n]->setGeometry(left[c], 16 + r * 34, width[c], 24);
    }

  Command1_ = new vb::CommandButton("Command1", "Yes", w);
  Command1_->setGeometry(kWidth - 196, kHeight - 46, 88, 32);
  Command2_ = new vb::CommandButton("Command2", "No", w);
  Command2_->setGeometry(kWidth - 98, kHeight - 46, 88, 32);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { Command1_Click(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { Command2_Click(); });

  if (QScreen* s = QGuiApplication::primaryScreen())
    w->move(s->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

void Confirm_messageForm::OnLoad() {
  Confirm_messageState& m = Confirm_message_state();
  Label_[3]->SetCaption("Encoding time:  " + Advanced_table_state().Advanced_Set_time);
  Label_[4]->SetCaption("Audio mode:  " + m.Audio_mode_message);
  Label_[5]->SetCaption("Disc size:  " + m.Disc_size_message + " GB");
  Label_[6]->SetCaption("Play mode:  " + m.Play_mode_message);
  m.add_logo_message = DVD_KEL_main_state().DVD_Menu_activity == vbTrue ? "Yes" : "No";
  Label_[7]->SetCaption("Add logo:  " + m.add_logo_message);
  // The region shown never follows the Properties choice.
  m.region_code_message = "All";
  Label_[8]->SetCaption("Region code:  " + m.region_code_message);
}

void Confirm_messageForm::Command1_Click() {
  Confirm_message_state().Confirm_Yes = 1;
  Unload();
}

void Confirm_messageForm::Command2_Click() {
  Confirm_message_state().Confirm_Yes = 2;
  Unload();
}
