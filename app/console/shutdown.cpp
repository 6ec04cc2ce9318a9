#include "console/shutdown.h"

#include <QCloseEvent>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "common/job_members.h"
#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "console/encoder_start.h"
#include "console/settings_files.h"
#include "console/startup_dialogs.h"
#include "platform/dde_link.h"
#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "settings/Advanced_table.h"
#include "settings/Logo_choice.h"

namespace {

// Real time the encoder program has to settle after "Exit".
constexpr auto kSettleLimit = std::chrono::seconds(10);

// The notice has no control box: it closes only by its timer.
class NoticeWindow : public QWidget {
public:
  NoticeWindow() : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

void TellEncoderToExit(DVD_KEL_mainForm& m) {
  try {
    dde::Link::Of(m.Label1()).Execute("Exit");
  } catch (const std::exception& e) {
    // The program would outlive the station: end the one started at start-up.
    std::fprintf(stderr, "strell-dvd: \"Exit\" to the encoder program: %s\n", e.what());
    EndEncoderProgram();
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    vb::DoEvents();
    if (EncoderProgramIdle(100)) break;
    if (std::chrono::steady_clock::now() - start > kSettleLimit) break;
  }
}

}  // namespace

bool CloseRefused() {
  auto& m = DVD_KEL_main();
  return !m.Command1()->isEnabled() || m.Freeze_exit != vbFalse;
}

void WriteSettingsFiles() {
  auto& props = Advanced_table_state();
  SessionParameters p;
  p.work_directory = work_directory().work_directory;
  p.copy_folder = UDF_COPY_state().Copy_temp_text_name;
  p.region_code = Set_region_code_state().keep_region_code1;
  p.single_play = props.temp_Option5 != vbFalse;
  p.pcm = props.temp_Option3 != vbFalse;
  if (props.advanced_ok_flag == vbFalse) {
    // Without an OK these members were never set: keep what the file says.
    try {
      const SessionParameters kept = ReadSessionParameters(7);
      p.single_play = kept.single_play;
      p.pcm = kept.pcm;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "strell-dvd: %s\n", e.what());
    }
  }
  p.write_box = props.temp_check2;
  p.verify_box = props.temp_check3;
  p.preview_box = props.temp_check4;
  p.test_box = props.temp_check1;
  p.set_time = props.temp_set_time;
  // One file that cannot be written must not cost the other its save.
  std::string failed;
  try {
    WriteSessionParameters(p);
  } catch (const std::exception& e) {
    failed = ParameterKeeperPath() + ": " + e.what();
  }

  LogoSettings s;
  for (int n = 1; n <= 10; ++n) {
    s.caption[n] = LogoSlotCaption[n];
    LogoSlotFlag[n] = SlotFlagText(Logo_choice_state().Temp_option_value[n]);
    s.slotFlag[n] = LogoSlotFlag[n];
  }
  AddLogoLine = AddLogoText(props.temp_check5);
  s.addLogoLine = AddLogoLine;
  try {
    WriteLogoSettings(s);
  } catch (const std::exception& e) {
    failed += (failed.empty() ? "" : "\n") + LogoNameKeeperPath() + ": " + e.what();
  }
  if (!failed.empty()) throw std::runtime_error(failed);
}

void ShutDownMainWindow() {
  auto& m = DVD_KEL_main();
  // After a failed start-up the encoder was never linked, and the members
  // the files are written from were never restored from them.
  if (m.Strell_DVD_init == vbFalse) {
    TellEncoderToExit(m);
    try {
      WriteSettingsFiles();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "strell-dvd: settings: %s\n", e.what());
      vb::MsgBox(std::string("Strell-DVD could not save its settings: ") + e.what(), vb::vbExclamation, "Message");
    }
  }
  Strell_Exit().exitCode = m.Strell_DVD_init != vbFalse ? 1 : 0;
  m.Strell_DVD_init = vbFalse;
  Strell_Exit().Show();
}

QWidget* Strell_ExitForm::MakeWindow() { return new NoticeWindow(); }

void Strell_ExitForm::Build(QWidget* w) {
  // 4680 x 795 twips.
  const int W = 312, H = 53;
  w->setWindowTitle("Strell-DVD Exit");
  w->setFixedSize(W, H);
  Label1_ = new vb::Label("Label1", "Please wait, Strell-DVD is unloading!", w);
  Label1_->setGeometry(0, 0, W, H);
  Label1_->setAlignment(Qt::AlignCenter);
  Label1_->setFont(Enlarged(Label1_->font(), 12 / 9.75));
  // The notice grows rather than cut its text in a wider font.
  const int need = Label1_->sizeHint().width() + 24;
  if (need > W) {
    w->setFixedSize(need, H);
    Label1_->setGeometry(0, 0, need, H);
  }
  Timer1_ = new vb::Timer(5000, false, w);
  Timer1_->setObjectName("Timer1");
  Timer1_->OnTick = [this] { EndAfterUnloadNotice(); };
}

void Strell_ExitForm::OnLoad() { Timer1_->SetEnabled(true); }

void Strell_ExitForm::EndAfterUnloadNotice() {
  Timer1()->SetEnabled(false);
  Unload();
  vb::EndProcess(exitCode);
}
