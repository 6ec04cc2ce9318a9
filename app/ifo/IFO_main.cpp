// The hidden IFO job form: its load resets the job's defaults and reloads the
// two history lists; its unload writes them back.
#include "ifo/IFO_main.h"

#include <utility>
#include <vector>

#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "common/stage_report.h"
#include "common/keeper_file.h"
#include "ifo/ifo_stage.h"
#include "ifo/intake_messages.h"
#include "platform/vb_app.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

constexpr int kInputRows = 7;
constexpr int kOutputRows = 8;
constexpr int kKeptRows = 7;   // lines of each history file
const char kPlaceholder[] = " ";

// The name's length as the operator reads it: UTF-8 lead bytes, not bytes.
size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string HistoryPath(const char* name) { return win::AppPath() + "\\" + name; }

// Reads up to seven kept rows into the list; a missing or unreadable file
// leaves the placeholder rows.
void LoadHistory(vb::ComboBox* combo, const char* file) {
  std::vector<std::string> rows;
  try {
    rows = keeper::ReadFirstFields(HistoryPath(file), kKeptRows);
  } catch (const std::exception&) {
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) combo->SetList(int(i), rows[i]);
}

void SaveHistory(vb::ComboBox* combo, const char* file) {
  std::vector<std::string> lines;
  for (int i = 0; i < kKeptRows; ++i) {
    std::string row = combo->List(i);
    // The line form cannot hold a double quote or a line break: such a row is
    // kept as a placeholder rather than breaking the file.
    if (!keeper::ValueAllowed(row)) row = kPlaceholder;
    lines.push_back(keeper::Text(row, i + 1));
  }
  keeper::WriteLines(HistoryPath(file), lines);
}

// CancelBridge: the writers poll CancelFlag, which only this tick sets.
void CancelBridge() {
  // An ending station stops the IFO job as Stop does, so it takes back its files.
  if (CancelRequest != vbFalse || vb::TerminationRequested()) CancelFlag = vbTrue;
}

void AnimateProgress() {
  IFO_mainForm& job = IFO_main();
  StageReport& bar = Stages();
  if (job.processing_stop == vbFalse) {
    if (job.Counter < job.Processing_Stop_value) {
      ++job.Counter;
      bar.SetProgressValue(job.Counter);
    } else {
      bar.SetProgressValue(bar.ProgressMin());
      job.Counter = 1;
    }
    return;
  }
  job.Timer2()->SetEnabled(false);
  if (job.Counter < job.Processing_Stop_value) {
    // Run the bar to its end at once; the counter's range bounds the loop.
    while (bar.ProgressValue() != bar.ProgressMax() && job.Counter < INT16_MAX) {
      ++job.Counter;
      bar.SetProgressValue(job.Counter);
    }
  }
  job.processing_vob_ready = vbTrue;
}

}  // namespace

IFO_mainForm::IFO_mainForm() : vb::Form("IFO_main") {}

void IFO_mainForm::Build(QWidget* w) {
  w->setWindowTitle("IFO_main");
  Combo1_ = new vb::ComboBox("Combo1", w);
  Combo2_ = new vb::ComboBox("Combo2", w);
  for (int i = 0; i < kInputRows; ++i) Combo1_->AddItem(kPlaceholder);
  for (int i = 0; i < kOutputRows; ++i) Combo2_->AddItem(kPlaceholder);
  Combo1_->SetText("");
  Combo2_->SetText("");
  Timer1_ = new vb::Timer(1, true, w);
  Timer1_->setObjectName("Timer1");
  Timer1_->OnTick = CancelBridge;
  Timer2_ = new vb::Timer(50, false, w);
  Timer2_->setObjectName("Timer2");
  Timer2_->OnTick = AnimateProgress;
  Timer3_ = new vb::Timer(100, false, w);
  Timer3_->setObjectName("Timer3");
  Timer3_->OnTick = [] { Dropped_job_runner().RunDroppedJob(); };
}

void IFO_mainForm::InitJobState() {
  LoadHistory(Combo1_, "ComboBox_keep1");
  LoadHistory(Combo2_, "ComboBox_keep2");
  Virtual_drive_text2_keeper = "K";
  Virtual_drive_auto_define_Falg = 1;
  key_press_Entry = vbFalse;
  Change_dir_keeper_flag = vbFalse;
  key_pressing_flay1 = key_pressing_flay2 = vbFalse;
  DragDrop_Dir_path_flag1 = DragDrop_Dir_path_flag2 = vbFalse;
  Copy_vob = 2;
  Copy_vob_keeper = Copy_vob;
  start_display_flag = vbFalse;
  end_display_flag = Advanced_table_state().DVD_LOOP_Value != vbFalse ? vbFalse : vbTrue;
  Combol_keep = 0;
  Combol_keep2 = 0;

  // A VOB path on the command line: drop mode, armed once per process on the
  // first load outside a running job, so a later load (the recording's end, the
  // virtual-drive dialog, the image window) never starts a second run.
  const std::string arg = vb::CommandLine();
  if (arg.empty() || !ClaimDropMode()) return;
  auto stored = win::FindStoredName(arg);
  std::string name = (stored && win::FileExists(*stored)) ? win::FileNamePart(*stored) : std::string();
  ImageFileName = name;
  IFO_main_form_drop = vbTrue;
  Drop_string = arg;
  if (CharacterCount(name) > 12) {
    Combo1_->SetText(arg);
    intake::Warn("File name is too long for drop mode, please use regular mode!!!");
    return;
  }
  if (TakeDroppedVob()) Timer3_->SetEnabled(true);
}

void IFO_mainForm::SaveComboHistories() {
  // A history that cannot be written keeps its previous file (written whole or
  // not at all); the unload itself goes on.
  for (auto [combo, file] : {std::pair{Combo1_, "ComboBox_keep1"}, std::pair{Combo2_, "ComboBox_keep2"}}) {
    try {
      SaveHistory(combo, file);
    } catch (const std::exception&) {
    }
  }
}

void IFO_mainForm::RememberInputPath() {
  Combo1()->SetList(int(Combol_keep), Combo1()->Text());
  Combol_keep = Combol_keep + 1;
  if (Combol_keep == 6) Combol_keep = 0;
}
