/*
 * Lets the user choose among ten logo slots and add or delete slot files, while keeping the "Add
 * Logo" box of Properties in step with the slots present. Choice and captions live in arrays that
 * outlast the buttons: loading copies them in, OK stores the choice and unloading stores the
 * captions. An option's enabled state doubles as the record that its slot has files, which the
 * searches below rely on. While a job runs, a timer keeps everything that changes slots disabled.
 */
#include "settings/Logo_choice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/job_activity.h"
#include "common/shared_state.h"
#include "settings/Advanced_table.h"
#include "settings/dialog_rows.h"

void Logo_choiceForm::Build(QWidget* w) {
  w->setWindowTitle("Select Logo");
  w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* outer = new QVBoxLayout(w);
  Label1_ = new vb::Label("Label1", "", w);
  Label1_->SetForeColor(255, 0, 0);
  Label1_->setMinimumHeight(Label1_->fontMetrics().height());
  outer->addWidget(Label1_);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  for (int n = 1; n <= 10; ++n) {
    const std::string name = "Option" + std::to_string(n);
    Option_[n] = new vb::OptionButton(name.c_str(), "Sample" + std::to_string(n), w);
    Option_[n]->setEnabled(false);
    // A caption taken from a folder name may be long: the column makes room.
    Option_[n]->setMinimumWidth(Option_[n]->fontMetrics().horizontalAdvance("Sample10") + 40);
    // Slots fill two columns of five from the top down: slot 7 lands in row 1, column 1. Row 5 is
    // left for the file buttons.
    grid->addWidget(Option_[n], (n - 1) % 5, (n - 1) / 5);
    Option_[n]->OnClick = [this, n] { Logo_sample_flag = n; };
  }
  Command3_ = new vb::CommandButton("Command3", "Add logo file", w);
  Command4_ = new vb::CommandButton("Command4", "Delete logo file", w);
  grid->addWidget(Command3_, 5, 0);
  grid->addWidget(Command4_, 5, 1);
  outer->addLayout(grid);

  outer->addLayout(OkCancelRow(w, &Command1_, &Command2_));
  outer->setSizeConstraint(QLayout::SetFixedSize);

  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { OK_Click(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { Cancel_Click(); });
  QObject::connect(Command3_, &QPushButton::clicked, w, [this] { AddLogo_Click(); });
  QObject::connect(Command4_, &QPushButton::clicked, w, [this] { DeleteLogo_Click(); });

  // Open beside Properties when a job starts: the job reads the chosen slot
  // and its files, so the dialog locks at once.
  lockWatch_ = new vb::Timer(100, false, w);
  lockWatch_->OnTick = [this] { FollowJob(); };
}

void Logo_choiceForm::ApplyJobLock(bool locked) {
  locked_ = locked;
  // Unlocking checks the slots again, so an empty one stays disabled after the job ends.
  for (int n = 1; n <= 10; ++n) Option_[n]->setEnabled(!locked && LogoSlotPresent(n));
  Command3_->setEnabled(!locked);
  Command4_->setEnabled(!locked);
}

void Logo_choiceForm::FollowJob() {
  const bool locked = JobUnderWay();
  // Acts only when the state changes, so the ticks in between leave the controls alone.
  if (locked != locked_) ApplyJobLock(locked);
}

namespace {

// Presence scan: each slot's option follows its "VTSM_VOBU.IFO"; a present
// slot enables "Add Logo" (the scan never disables it).
bool ScanLogoSlots() {
  Logo_choiceForm& d = Logo_choice();
  bool any = false;
  for (int n = 1; n <= 10; ++n) {
    const bool present = LogoSlotPresent(n);
    d.Option(n)->setEnabled(present);
    if (present) Advanced_table().Check5()->setEnabled(true);
    any = any || present;
  }
  return any;
}

int SelectedOption() {
  // Slots count from 1, which leaves 0 free to mean that none is selected.
  for (int n = 1; n <= 10; ++n)
    if (Logo_choice().Option(n)->Value()) return n;
  return 0;
}

int LowestEnabledOption() {
  for (int n = 1; n <= 10; ++n)
    if (Logo_choice().Option(n)->isEnabled()) return n;
  return 0;
}

}  // namespace

void Logo_choiceForm::OnLoad() {
  // The scan only ever enables the box, so the case of no slots at all is handled here.
  if (!ScanLogoSlots()) Advanced_table().Check5()->setEnabled(false);
  for (int n = 10; n >= 1; --n) Option_[n]->SetValue(Temp_option_value[n] != vbFalse);
  // A kept selection of a slot emptied since falls back to the lowest sample.
  const int selected = SelectedOption();
  // If slot 4 was kept but is now empty and slots 2 and 6 are present, slot 2 is selected. With no
  // slot present the selection stays as it is.
  if (selected != 0 && !Option_[selected]->isEnabled()) {
    if (int first = LowestEnabledOption()) Option_[first]->SetValue(true);
  }
  for (int n = 1; n <= 10; ++n) Option_[n]->SetCaption(LogoSlotCaption[n]);
  // The lock comes last: the scan enables present slots even during a job, and the fallback above
  // needs those enabled states, which a lock would clear.
  ApplyJobLock(JobUnderWay());
  lockWatch_->SetEnabled(true);
}

void Logo_choiceForm::OnUnload() {
  for (int n = 1; n <= 10; ++n) LogoSlotCaption[n] = Option_[n]->Caption();
}

void Logo_choiceForm::OK_Click() {
  // Copied before unloading, while the buttons still hold the choice; the next load reads these
  // flags.
  for (int n = 1; n <= 10; ++n) Temp_option_value[n] = ToFlag(Option_[n]->Value());
  Unload();
}

void Logo_choiceForm::AddLogo_Click() {
  // A job can start between two timer ticks, so the click checks for itself and locks at once.
  if (JobUnderWay()) {
    ApplyJobLock(true);
    return;
  }
  bool full = true;
  // Enabled stands for occupied here, which holds only because the check above has ruled out a job
  // lock.
  for (int n = 1; n <= 10; ++n) full = full && Option_[n]->isEnabled();
  if (full) {
    Label1_->SetCaption("10 Logo files have been loaded!");
    return;
  }
  Label1_->SetCaption("");
  AddLogoSample();
}

void Logo_choiceForm::DeleteLogo_Click() {
  if (JobUnderWay()) {
    ApplyJobLock(true);
    return;
  }
  DeleteLogoSample();
  Label1_->SetCaption("");
  // With no usable slot left, the box is cleared as well as disabled; disabling alone would leave
  // a tick the user could not remove.
  if (LowestEnabledOption() == 0) {
    vb::CheckBox* addLogo = Advanced_table().Check5();
    addLogo->setEnabled(false);
    addLogo->SetValue(0);
  }
}

void RefreshLogoSamples() {
  Logo_choice().Option(1)->SetValue(true);
  ScanLogoSlots();
}

void SelectFirstAvailableLogo() {
  Logo_choiceForm& d = Logo_choice();
  // Slot 1 is the fallback when no option is enabled. Otherwise the downward loop ends on the
  // lowest one: with 3 and 8 enabled, 8 is set first and 3 last.
  d.Option(1)->SetValue(true);
  for (int n = 10; n >= 1; --n)
    if (d.Option(n)->isEnabled()) d.Option(n)->SetValue(true);
}

void SelectDefaultLogoSample() {
  Logo_choiceForm& d = Logo_choice();
  // Changes the kept flags, not the buttons, so the result shows at the next load. Each present
  // slot overwrites all ten flags, and counting down leaves the lowest one set; with no slot
  // present nothing changes.
  for (int n = 10; n >= 1; --n) {
    if (!LogoSlotPresent(n)) continue;
    Advanced_table().temp_check5_Enable = true;
    for (int k = 1; k <= 10; ++k) d.Temp_option_value[k] = ToFlag(k == n);
  }
}
