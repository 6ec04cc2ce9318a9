// Acceptance of the VOB set: one file, several files in drop mode, or several
// files handed over through the VOB list window in stage 2.
#include "ifo/vob_list.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/intake_messages.h"
#include "platform/vb_error.h"

namespace {
// Settles the ordered list of VOB files for a job and, for a set of several, runs the stream
// probes on it. VobFileNames counts from 1, and VobFileCount is the number of names before the
// first blank one. AcceptMultiVob counts names that are already in the array, while TakeVobList
// reads them back from the window's rows, which OnLoad filled from the same array. The probes
// start only after the names and the input path are stored.
constexpr int kListRows = 11;
// One space marks an unused row; TakeVobList ends at this or at an empty string.
const char kPlaceholder[] = " ";
}  // namespace

VOB_ListForm::VOB_ListForm() : vb::Form("VOB_List") {}

void VOB_ListForm::Build(QWidget* w) {
  w->setWindowTitle("VOB Files");
  w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* top = new QGroupBox(w);
  top->setObjectName("Frame1");
  auto* topBox = new QVBoxLayout(top);
  topBox->addWidget(new vb::Label("Label1", "Available VOB files list:", top));
  List1_ = new QListWidget(top);
  List1_->setObjectName("List1");
  for (int i = 0; i < kListRows; ++i) List1_->addItem(kPlaceholder);
  topBox->addWidget(List1_);

  auto* lower = new QGroupBox(w);
  lower->setObjectName("Frame2");
  auto* lowerBox = new QVBoxLayout(lower);
  lowerBox->addWidget(new vb::Label("Label2", "Input file path:", lower));
  Label4_ = new vb::Label("Label4", {}, lower);
  lowerBox->addWidget(Label4_);
  lowerBox->addWidget(new vb::Label("Label3", "Output directory:", lower));
  Label5_ = new vb::Label("Label5", {}, lower);
  lowerBox->addWidget(Label5_);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new vb::CommandButton("Command1", "OK", w));
  buttons->addWidget(new vb::CommandButton("Command2", "Remove", w));
  buttons->addWidget(new vb::CommandButton("Command3", "Exit", w));
  auto* box = new QVBoxLayout(w);
  box->addWidget(top);
  box->addWidget(lower);
  box->addLayout(buttons);
  w->setFixedSize(w->sizeHint());
}

void VOB_ListForm::OnLoad() {
  IFO_mainForm& job = IFO_main();
  Label4_->SetCaption(job.Combo1()->Text());
  Label5_->SetCaption(job.Combo2()->Text());
  // Room for the whole set and one placeholder row after it, which ends the
  // take-back: a set of more than ten files reaches the writers whole.
  while (List1_->count() < VobFileCount + 1) List1_->addItem(kPlaceholder);
  // Names count from 1 and rows from 0, so name 1 goes to row 0.
  for (int i = 1; i <= VobFileCount; ++i) List1_->item(i - 1)->setText(vb::Q(VobFileNames[i]));
  List1_->setCurrentRow(0);
}

// The empty string beyond the last row also ends TakeVobList's loop, so reading past the list
// needs no check there.
std::string VOB_ListForm::ListRow(int row) {
  QListWidget* list = List1();
  if (row < 0 || row >= list->count()) return {};
  return vb::S(list->item(row)->text());
}

bool AcceptSingleVob() {
  try {
    IFO_main().RememberInputPath();
    return true;
  } catch (const std::exception& e) {
    NoteTrapCause("VOB list", e);
    intake::Warn(intake::kSystemErrors);
    JobAbortFlag = vbTrue;
    return false;
  }
}

bool AcceptMultiVob() {
  try {
    int n = 1;
    // With names 1 and 2 filled and 3 empty, n stops at 3 and the count becomes 2. The limit is
    // tested before the next read, so the index stays within kMaxVobFiles.
    while (!VobFileNames[n].empty()) {
      ++n;
      if (n > kMaxVobFiles) throw vb::RuntimeError(vb::ErrSubscript, "VOB set without end");
    }
    VobFileCount = int16_t(n - 1);
    IFO_main().RememberInputPath();
  } catch (const std::exception& e) {
    NoteTrapCause("VOB list", e);
    intake::Warn(intake::kSystemErrors);
    JobAbortFlag = vbTrue;
    return false;
  }
  // Runs outside the trap above, so an exception from a probe goes to the caller. A failed audio
  // probe skips the video probe.
  return ProbeAudioStream() && ProbeVideoStream();
}

void ShowVobList() { VOB_List().Show(false); }

bool TakeVobList() {
  try {
    VOB_ListForm& list = VOB_List();
    int i = 0;
    do {
      ++i;
      if (i > kMaxVobFiles) throw vb::RuntimeError(vb::ErrSubscript, "VOB list without end");
      // The row that ends the loop is stored as well: after two names, slot 3 holds the blank and
      // i - 1 gives 2.
      VobFileNames[i] = list.ListRow(i - 1);
      // Slot 1 changes only on the first pass, so this refuses a list whose first row is blank and
      // has no effect later.
      if (VobFileNames[1] == kPlaceholder || VobFileNames[1].empty()) {
        intake::Warn(" There are not *.VOB files in this directory!");
        JobAbortFlag = vbTrue;
        return false;
      }
    } while (VobFileNames[i] != kPlaceholder && !VobFileNames[i].empty());
    VobFileCount = int16_t(i - 1);
    IFO_main().RememberInputPath();
    // Comes after the last ListRow, since reading a row through List1 would load the window again.
    list.Unload();
  } catch (const std::exception& e) {
    NoteTrapCause("VOB list", e);
    intake::Warn("There are system errors, please check system!!!");
    JobAbortFlag = vbTrue;
    return false;
  }
  return ProbeAudioStream() && ProbeVideoStream();
}
