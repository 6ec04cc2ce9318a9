/*
 * Takes the user from program start to the work directory page, one small window after another.
 * Loading the first form checks for a second instance, reads the board serial, shows the splash
 * and prepares the session page; agreeing then leads on to the session type and the region code,
 * and a page moves on by showing the next form and unloading itself. The windows are short-lived,
 * so a choice must be copied into a state object before its page unloads. The session flag and the
 * disc counts work together: loading the session page zeroes the count, and only the copy branch
 * raises it again.
 */
#include "console/startup_dialogs.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "common/job_members.h"
#include "console/About.h"
#include "console/Set_work_directory.h"
#include "formats/keeper_line.h"
#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "production/UDF_COPY.h"
#include "production/disc_counter.h"

namespace {

// The splash is 10785 x 6060 twips: 719 x 404 pixels at 15 twips a pixel.
constexpr int kSplashWidth = 719, kSplashHeight = 404;

// One string for each label, so the line breaks are fixed here and not by word wrap. Entry 0 is
// the headline, which Build gives a taller label and a larger font.
const char* const kWarning[8] = {
    "Warning:",
    "Strell-DVD is designed to assist you in reproducing material",
    "in which you own the copyright or have obtained permission to",
    "copy from the copyright owner. Unless you own the copyright or",
    "have permission to copy from the copyright owner, you may be ",
    "violating copyright law and be subject to payment of damages and",
    "other remedies. If you are uncertain about your rights, contact",
    "your legal advisor.",
};

// Moves the window so that its middle falls on the middle of the area free of taskbars. On a free
// area of 1920 x 1080 at the origin the centre is (959, 539), so the 719 x 404 splash goes to
// (600, 337). Without a primary screen the window stays where it is.
void Centre(QWidget* w, int width, int height) {
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = s->availableGeometry();
    w->move(r.center() - QPoint(width / 2, height / 2));
  }
}

// The bold question at the top of a page (Label1).
void PageTitle(QWidget* page, const char* text, int width, int y) {
  auto* title = new vb::Label("Label1", text, page);
  title->setGeometry(24, y, width - 48, 22);
  title->setFont(Enlarged(title->font(), 1.0));
}

vb::CommandButton* Button(const char* name, const char* caption, QWidget* parent, int x, int y, int width = 88) {
  auto* b = new vb::CommandButton(name, caption, parent);
  b->setGeometry(x, y, width, 28);
  return b;
}

}  // namespace

// The dialog font has a single face at a single size: bold and larger texts
// take the system's general font, sized from the forms' 9.75 points.
QFont Enlarged(QFont, double factor) { return vb::BoldFont(9.75 * factor); }

// The caller places its controls on the returned panel and not on the window, so their coordinates
// count from the panel's corner. The size is fixed because those positions are absolute pixels and
// nothing would follow a resize.
QFrame* StartupPage(QWidget* w, int width, int height) {
  // No caption bar (so no caption text and no control box), no taskbar button.
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  w->setFixedSize(width, height);
  auto* panel = new QFrame(w);
  panel->setObjectName("Panel");
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  panel->setGeometry(0, 0, width, height);
  Centre(w, width, height);
  return panel;
}

// --- DVD_copy_right ----------------------------------------------------------------

void DVD_copy_rightForm::Build(QWidget* w) {
  const int W = 470, H = 250;
  QFrame* page = StartupPage(w, W, H);
  auto* frame = new QGroupBox(page);
  frame->setObjectName("Frame1");
  frame->setGeometry(12, 8, W - 24, 190);
  for (int n = 1; n <= 8; ++n) {
    Label_[n] = new vb::Label(("Label" + std::to_string(n)).c_str(), kWarning[n - 1], frame);
    Label_[n]->setGeometry(14, n == 1 ? 10 : 44 + (n - 2) * 19, W - 52, n == 1 ? 28 : 19);
  }
  // The factor applies to the fixed 9.75 points, not to the label's present font: 1.5 gives 14.625
  // points.
  Label_[1]->setFont(Enlarged(Label_[1]->font(), 1.5));
  Command1_ = Button("Command1", " I Agree", page, W / 2 - 120, H - 42, 110);
  Command2_ = Button("Command2", "I don't agree", page, W / 2 + 10, H - 42, 110);
  Command1_->setDefault(true);
  SetCancelButton(Command2_);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { AcceptCopyrightWarning(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { RefuseCopyrightWarning(); });
}

// StartApplication. The instance check comes first: a second start must not
// reach the encoder board that the running station uses.
void DVD_copy_rightForm::OnLoad() {
  if (vb::PrevInstance()) {
    vb::MsgBox("Strell-DVD has been run!!!", vb::vbExclamation, "Message");
    Unload();
    vb::EndProcess(1);  // refused: a script can tell
  }
  ReadBoardSerial();
  Welcome().Show();
  // Reaching the options through their accessors loads the session page while it is still hidden,
  // so its OnLoad has run before the user agrees.
  Keep_copy_info().Option1()->SetValue(true);
  Keep_copy_info().Option2()->SetValue(false);
  // Written last, so a run begins as a new recording whatever the option handlers did while the
  // two values were set.
  Keep_copy_info_state().DVD_copy_flag = vbFalse;
}

void DVD_copy_rightForm::AcceptCopyrightWarning() {
  Unload();
  Keep_copy_info().Show();
}

void DVD_copy_rightForm::RefuseCopyrightWarning() {
  Unload();
  vb::EndProcess(0);
}

// --- Welcome -----------------------------------------------------------------------

void WelcomeForm::Build(QWidget* w) {
  w->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  w->setFixedSize(kSplashWidth, kSplashHeight);
  auto* picture = new QLabel(w);
  picture->setObjectName("Image1");
  picture->setGeometry(0, 0, kSplashWidth, kSplashHeight);
  picture->setPixmap(AboutPicture(kSplashWidth, kSplashHeight, true));
  Centre(w, kSplashWidth, kSplashHeight);
}

// --- Keep_copy_info ----------------------------------------------------------------

void Keep_copy_infoForm::Build(QWidget* w) {
  const int W = 400, H = 210;
  QFrame* page = StartupPage(w, W, H);
  PageTitle(page, "Select Encode Process:", W, 16);
  Option1_ = new vb::OptionButton("Option1", "New recording session", page);
  Option1_->setGeometry(48, 50, W - 80, 24);
  Option2_ = new vb::OptionButton("Option2", "Produce copy of previous session", page);
  Option2_->setGeometry(48, 80, W - 80, 24);
  // The value is tested so that a click event on an option that is not set cannot overwrite the
  // flag.
  Option1_->OnClick = [this] {
    if (Option1_->Value()) Keep_copy_info_state().DVD_copy_flag = vbFalse;
  };
  Option2_->OnClick = [this] {
    if (Option2_->Value()) Keep_copy_info_state().DVD_copy_flag = vbTrue;
  };
  Command1_ = Button("Command1", "Next", page, W - 208, H - 74);
  Command2_ = Button("Command2", "Exit", page, W - 108, H - 74);
  Command1_->setDefault(true);
  SetCancelButton(Command2_);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { SessionTypeNext(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { SessionTypeExit(); });
  StatusBar1_ = new vb::StatusBar("StatusBar1", 0, page);
  StatusBar1_->setGeometry(2, H - 30, W - 4, 28);
}

// A fresh load shows the session kind chosen before without running the
// option handlers: the choice stays until an option is clicked.
void Keep_copy_infoForm::OnLoad() {
  UDF_COPY_state().Copy_dvd_disc_mum = 0;
  // Anything other than vbFalse counts as a copy session, the same test that SessionTypeNext
  // makes.
  const bool copy = Keep_copy_info_state().DVD_copy_flag != vbFalse;
  (copy ? Option2_ : Option1_)->setChecked(true);
}

void Keep_copy_infoForm::SessionTypeNext() {
  // The counts are written after UDF_COPY has been loaded and unloaded, so nothing done to them on
  // the way survives. A new recording skips this and keeps the 0 that OnLoad set.
  if (Keep_copy_info_state().DVD_copy_flag != vbFalse) {
    SelectImageToCopy();
    UDF_COPY().Load();
    UDF_COPY().Unload();
    UDF_COPY_state().Copy_dvd_disc_mum = 1;
    UDF_COPY_state().Copy_dvd_disc_mum_keep = 1;
  }
  Set_region_code().Show();
  Unload();
}

void Keep_copy_infoForm::SessionTypeExit() {
  Unload();
  vb::EndProcess(0);
}

// --- Set_region_code ---------------------------------------------------------------

void Set_region_codeForm::Build(QWidget* w) {
  const int W = 400, H = 170;
  QFrame* page = StartupPage(w, W, H);
  PageTitle(page, "Select region code for your DVD disc:", W, 18);
  Combo1_ = new vb::ComboBox("Combo1", page);
  Combo1_->setEditable(true);
  Combo1_->setGeometry(48, 54, 120, 26);
  Command1_ = Button("Command1", "Back", page, W - 300, H - 46);
  Command2_ = Button("Command2", "Next", page, W - 204, H - 46);
  Command3_ = Button("Command3", "Exit", page, W - 108, H - 46);
  Command2_->setDefault(true);
  SetCancelButton(Command3_);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { RegionCodeBack(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { RegionCodeNext(); });
  QObject::connect(Command3_, &QPushButton::clicked, w, [this] { RegionCodeExit(); });
}

void Set_region_codeForm::OnLoad() {
  for (const char* code : {"1", "2", "3", "4", "5", "6", "ALL"}) Combo1_->AddItem(code);
  // A fresh load starts from "ALL" again; a code kept by an earlier Next is not shown.
  Combo1_->SetText("ALL");
}

// Stores nothing. The session page was unloaded on the way here, so showing it loads it anew and
// its disc count returns to 0.
void Set_region_codeForm::RegionCodeBack() {
  Keep_copy_info().Show();
  Unload();
}

void Set_region_codeForm::RegionCodeNext() {
  // The settings file has no way to write these: the close would save nothing.
  if (!keeper::ValueAllowed(Combo1()->Text())) {
    vb::MsgBox("A region code may not hold a double quote or a line break, please select another region code!",
               vb::vbExclamation, "Message");
    return;
  }
  // Read before Unload: the text lives in the combo box, and using the accessor afterwards would
  // load the page again with "ALL".
  Set_region_code_state().keep_region_code1 = Combo1()->Text();
  Unload();
  Set_work_directory().Show();
}

void Set_region_codeForm::RegionCodeExit() {
  Unload();
  vb::EndProcess(0);
}
