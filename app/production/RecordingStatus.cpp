/*
 * Shows the progress of a running recording or verification and offers Cancel. The polling loops
 * of the disc writing load the form, feed it percentages and phases, and look for a cancel
 * request; the form never talks to the recorder itself. Each update goes both to this window and
 * to the main window's work-status line and progress bar.
 */
#include "production/RecordingStatus.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <string>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/stage_report.h"

namespace {

// Fixed border, no minimise, maximise or control box: it closes only when the
// operation unloads it.
class StatusWindow : public QWidget {
public:
  StatusWindow() : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

constexpr int kWidth = 400, kHeight = 150;

}  // namespace

QWidget* RecordingStatusForm::MakeWindow() { return new StatusWindow(); }

void RecordingStatusForm::Build(QWidget* w) {
  w->setWindowTitle("Recording Status");
  w->setFixedSize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = screen->availableGeometry();
    // Half the window's size is taken off the screen's centre: on a free area of 1920 by 1040 at
    // the origin, the centre (959, 519) puts the corner at (759, 444).
    w->move(r.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  driveName_ = new vb::Label("driveName", "", w);
  driveName_->setGeometry(16, 12, kWidth - 32, 22);
  Status_ = new vb::Label("Status", "Recording Lead-In", w);
  Status_->setGeometry(16, 40, kWidth - 32, 22);
  ProgressBar1_ = new vb::ProgressBar("ProgressBar1", w);
  ProgressBar1_->setGeometry(16, 70, kWidth - 32, 20);
  Command1_ = new vb::CommandButton("Command1", "Cancel", w);
  Command1_->setGeometry(kWidth - 104, kHeight - 44, 88, 28);
  QObject::connect(Command1_, &QPushButton::clicked, [this] { Command1_Click(); });
}

void RecordingStatusForm::OnLoad() {
  // Clears a request left from an earlier operation, which would otherwise count against the new
  // one at its first poll.
  bCancel = vbFalse;
  // The bar's range matches the percentages passed to it unscaled.
  Stages().SetProgressMax(100);
  Stages().SetProgressValue(0);
}

void RecordingStatusForm::UpdateUDAStatus(int32_t& percent) {
  const auto& main = DVD_KEL_main_state();
  const auto& copies = UDF_COPY_state();
  const std::string p = std::to_string(percent);
  // The disc number of the last disc is already 0: the total stands for it.
  auto discOf = [](double number, int32_t total) {
    // Number 2 of 3 copies gives "Disc:2 of 3", and number 0 gives "Disc:3 of 3".
    long long n = (long long)number;
    return "      Disc:" + std::to_string(n == 0 ? total : n) + " of " + std::to_string(total);
  };
  // Stays empty for any other Process_ID, leaving the main window's line alone. A test names no
  // disc, and a write takes its numbers from the copy session or the new job according to
  // DVD_copy_flag.
  std::string line;
  if (main.Process_ID == 1) line = "Testing, " + p + "% complete...";
  else if (main.Process_ID == 2)
    line = "Verifying, " + p + "% complete..." + discOf(copies.real_copy_num_new, copies.Copy_dvd_disc_mum_keep_new);
  else if (main.Process_ID == 3)
    line = "Writing, " + p + "% complete..." +
           (Keep_copy_info_state().DVD_copy_flag ? discOf(copies.real_copy_num, copies.Copy_dvd_disc_mum_keep)
                                                 : discOf(copies.real_copy_num_new, copies.Copy_dvd_disc_mum_keep_new));
  if (!line.empty()) Stages().SetWorkStatus(line);
  Status()->SetCaption("Recording, " + p + "% complete...");
  Stages().SetProgressValue(percent);
  // Draws at once rather than waiting for the caller's next turn of event handling.
  Window()->repaint();
}

void RecordingStatusForm::ShowPhase(const char* text) {
  // Lead-in and lead-out report no percentage, so the bar drops to zero, even after a completed
  // writing phase.
  Stages().SetProgressValue(0);
  Stages().SetWorkStatus(text);
  Status()->SetCaption(text);
  Window()->repaint();
}

void RecordingStatusForm::SetStatusAsLeadIn() { ShowPhase("Performing Lead In, this will take serveral minutes."); }
void RecordingStatusForm::SetStatusAsLeadOut() { ShowPhase("Performing Lead Out, this will take several minutes."); }
