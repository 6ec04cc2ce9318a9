/*
 * Lays out the main window, routes its menu and button clicks to replaceable hooks, and supplies a
 * wait and a free-space reading to other code. The constructor fills some hooks, Build creates the
 * widgets and timers, and OnLoad runs the start-up before it turns on the free-space timer. The
 * File menu handlers first ask a guard that infers a running job from the main button's caption
 * and enabled state. DelayTimer and the Timer10 tick communicate through time_out, which the tick
 * sets and the wait clears on leaving.
 */
#include "console/DVD_KEL_main.h"
#include "console/Logic_drives.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <cmath>
#include <cstdio>

#include "console/About.h"
#include "console/Set_work_directory.h"
#include "console/help_window.h"
#include "console/job_driver.h"
#include "console/main_startup.h"
#include "console/shutdown.h"
#include "formats/keeper_line.h"
#include "console/settings_files.h"
#include "settings/encoding_stage.h"
#include "ifo/v_info.h"
#include "platform/vb_error.h"
#include "platform/vb_msgbox.h"
#include "platform/win_dll.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "production/UDF_COPY.h"
#include "production/disc_counter.h"
#include "settings/Advanced_table.h"

namespace {

const char* kCaption = "Strell-DVD 1.04 ";
constexpr int kWidth = 600, kHeight = 436;

QFont Font975(bool bold) {
  QFont f = QGuiApplication::font();
  f.setPointSizeF(9.75);
  f.setBold(bold);
  // The dialog font's hand-drawn strikes come in one size and one weight;
  // other sizes and bold come from its outlines.
  f.setStyleStrategy(QFont::ForceOutline);
  return f;
}

// Generation of the latest arming of Timer10 by DelayTimer.
unsigned g_delayGeneration = 0;

}  // namespace

// Options > Information... opens the VOB information window; File > Copy opens
// the image copy dialog modeless, File > Work Directory the work-folder
// dialog; dialogs open centred over the main window.
DVD_KEL_mainForm::DVD_KEL_mainForm() : vb::Form("DVD_KEL_main") {
  // The lambdas look their forms up when they are called, so constructing the main window creates
  // none of them. ShowVirtualDrive, ShowProperties and OnShutdown stay empty here, and their
  // callers have a fallback for that.
  ShowInformation = ShowVobInformation;
  ShowCopyDialog = [] { UDF_COPY().Show(); };
  ShowWorkDirectory = [] { work_directory().Show(); };
  OnRunJob = [] { Job_driver().RunJob(); };
  OnStopJob = [] { Job_driver().StopJob(); };
  vb::Form::SetOwnerForm(this);
}

// The stage indexes the label array by its distance from Encoding, so the four stages must have
// consecutive values starting there. Encoding itself gives 0 and lands on Label6; the stage three
// above it lands on Label9.
void DVD_KEL_mainForm::SetStageStatus(Stage stage, const std::string& text) {
  vb::Label* status[] = {Label6(), Label7(), Label8(), Label9()};
  status[stage - Encoding]->SetCaption(text);
}

void DVD_KEL_mainForm::SetWorkStatus(const std::string& text) { StatusBar2()->SetSimpleText(text); }

void DVD_KEL_mainForm::ShowIdleProgress() {
  vb::ProgressBar* bar = ProgressBar1();
  bar->SetMin(0);
  bar->SetMax(100);
  bar->SetValue(0);
  bar->SetVisible(true);
  // A caption that is empty or all spaces yields npos and is left untouched; "  5 min" yields 2
  // and is cleared.
  if (Label10()->Caption().find_first_not_of(' ') != std::string::npos) Label10()->SetCaption("");
}

// Widgets are created with the window, or a box inside it, as parent, so Qt destroys them together
// with the window. The member pointers only borrow them and are valid only while the window is
// loaded.
void DVD_KEL_mainForm::Build(QWidget* w) {
  w->setWindowTitle(vb::Q(kCaption));
  w->setWindowIcon(StationIcon());
  // Fixed dialog border, no minimise or maximise button.
  w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  w->setFixedSize(kWidth, kHeight);

  // --- Menus -------------------------------------------------------------------
  auto* bar = new QMenuBar(w);
  bar->setObjectName("MenuBar");
  bar->setGeometry(0, 0, kWidth, 24);
  // addAction makes the menu the action's owner; setParent moves it to the window, while the menu
  // goes on showing it.
  auto action = [w](QMenu* m, const char* name, const char* text) {
    QAction* a = m->addAction(QString::fromLatin1(text));
    a->setObjectName(QString::fromLatin1(name));
    a->setParent(w);
    return a;
  };
  QMenu* file = bar->addMenu("File");
  file->setObjectName("File_main");
  File_open_ = action(file, "File_open", "Work Directory");
  Virtual_drive_show_ = action(file, "Virtual_drive_show", "Virtual drive");
  Copy_UDF_File_ = action(file, "Copy_UDF_File", "Copy");
  Exit_main_ = action(file, "Exit_main", "Exit");
  QMenu* options = bar->addMenu("Options");
  options->setObjectName("Options_main");
  Properties_main_ = action(options, "Properties_main", "Properties...");
  information_menu_ = action(options, "information_menu", "Information...");
  QMenu* help = bar->addMenu("Help");
  help->setObjectName("Help_main");
  Help_topics_main_ = action(help, "Help_topics_main", "Help topics");
  About_main_ = action(help, "About_main", "About...");
  // Passing w as the context object ends these connections when the window is destroyed, so a
  // rebuilt window starts with its own set and no click arrives twice.
  QObject::connect(File_open_, &QAction::triggered, w, [this] { File_open_Click(); });
  QObject::connect(Virtual_drive_show_, &QAction::triggered, w, [this] { Virtual_drive_show_Click(); });
  QObject::connect(Copy_UDF_File_, &QAction::triggered, w, [this] { Copy_UDF_File_Click(); });
  QObject::connect(Exit_main_, &QAction::triggered, w, [this] { Exit_main_Click(); });
  QObject::connect(Properties_main_, &QAction::triggered, w, [this] { Properties_main_Click(); });
  QObject::connect(information_menu_, &QAction::triggered, w, [this] { information_menu_Click(); });
  QObject::connect(Help_topics_main_, &QAction::triggered, w, [this] { Help_topics_main_Click(); });
  QObject::connect(About_main_, &QAction::triggered, w, [this] { About_main_Click(); });

  // --- The stages panel ----------------------------------------------------------
  auto* panel = new QFrame(w);
  panel->setObjectName("Picture1");
  panel->setGeometry(8, 32, 420, 164);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A child widget does not paint its palette's window colour by default; without this the white
  // set below would not show.
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  auto* head1 = new vb::Label("Label11", "          Process", panel);
  auto* head2 = new vb::Label("Label12", "  Status", panel);
  for (auto* h : {head1, head2}) {
    h->SetForeColor(0, 128, 0);
    h->setFont(Font975(true));
  }
  head1->setGeometry(8, 6, 200, 22);
  head2->setGeometry(244, 6, 170, 22);
  // These arrays hold the addresses of the member pointers, so the loop below fills the members
  // themselves. The four arrays of names, states, ids and texts must keep the same order.
  vb::Label** names[] = {&Label2_, &Label3_, &Label4_, &Label5_};
  vb::Label** states[] = {&Label6_, &Label7_, &Label8_, &Label9_};
  const char* nameIds[] = {"Label2", "Label3", "Label4", "Label5"};
  const char* stateIds[] = {"Label6", "Label7", "Label8", "Label9"};
  const char* texts[] = {"Real time encoding:", "Create DVD IFO files:", "Create DVD Image file:", "Write DVD disc:"};
  for (int i = 0; i < 4; ++i) {
    // Rows start at 38, 68, 98 and 128; the last one ends at 150, inside the panel's height of
    // 164.
    int y = 38 + i * 30;
    *names[i] = new vb::Label(nameIds[i], texts[i], panel);
    (*names[i])->setGeometry(14, y, 224, 22);
    (*names[i])->setFont(Font975(false));
    (*names[i])->SetForeColor(192, 192, 255);
    *states[i] = new vb::Label(stateIds[i], "", panel);
    (*states[i])->setGeometry(244, y, 170, 22);
    (*states[i])->setFont(Font975(true));
    (*states[i])->SetForeColor(0, 0, 192);
  }

  // --- Main button and Stop --------------------------------------------------------
  Command1_ = new vb::CommandButton("Command1", "New job", w);
  Command1_->setGeometry(446, 44, 142, 64);
  Command1_->setFont(Font975(true));
  Command1_->SetBackColor(224, 224, 224);  // graphical style: a background colour shows
  Command2_ = new vb::CommandButton("Command2", "Stop", w);
  Command2_->setGeometry(446, 124, 142, 44);
  Command2_->setFont(Font975(true));
  // The hook is tested at the click, not here, so it may be connected or replaced after the window
  // is built. Calling an empty std::function would throw.
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] {
    if (OnRunJob) OnRunJob();
  });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] {
    if (OnStopJob) OnStopJob();
  });

  // --- Work status, with the two DDE client labels beneath it ------------------------
  Label13_ = new vb::Label("Label13", "", w);
  Label13_->setGeometry(20, 224, 200, 18);
  Label1_ = new vb::Label("Label1", "", w);
  Label1_->setGeometry(240, 224, 200, 18);
  auto* work = new QGroupBox("Work status", w);
  work->setObjectName("Frame1");
  work->setGeometry(8, 204, 580, 56);
  // The box must paint its own background to hide the labels behind it: they span 224 to 242
  // vertically, within the box's 204 to 260.
  work->setAutoFillBackground(true);
  StatusBar2_ = new vb::StatusBar("StatusBar2", 0, work);
  StatusBar2_->setGeometry(8, 22, 564, 26);
  work->raise();  // covers the DDE labels: they are never seen

  // --- Progress ----------------------------------------------------------------------
  auto* progress = new QGroupBox("Progress bar", w);
  progress->setObjectName("Frame2");
  progress->setGeometry(8, 266, 580, 76);
  ProgressBar1_ = new vb::ProgressBar("ProgressBar1", progress);
  ProgressBar1_->setGeometry(10, 24, 560, 20);
  Label10_ = new vb::Label("Label10", "", progress);
  Label10_->setGeometry(10, 50, 276, 20);
  Label14_ = new vb::Label("Label14", "", progress);
  Label14_->setGeometry(290, 50, 280, 20);
  Label14_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // --- Totals ------------------------------------------------------------------------
  auto* totals = new QGroupBox(w);
  totals->setObjectName("Frame3");
  totals->setGeometry(8, 348, 580, 48);
  auto* burned = new vb::Label("Label15", "Total burned discs:", totals);
  burned->setGeometry(12, 16, 140, 22);
  Label16_ = new vb::Label("Label16", "", totals);
  Label16_->setGeometry(154, 16, 120, 22);
  auto* images = new vb::Label("Label17", "Total image files:", totals);
  images->setGeometry(296, 16, 140, 22);
  Label18_ = new vb::Label("Label18", "", totals);
  Label18_->setGeometry(438, 16, 130, 22);
  for (auto* l : {Label16_, Label18_}) l->setFont(Font975(true));

  // --- Job summary -------------------------------------------------------------------
  StatusBar1_ = new vb::StatusBar("StatusBar1", 4, w);
  StatusBar1_->setGeometry(0, kHeight - 30, kWidth, 30);
  QFont small = QGuiApplication::font();
  small.setPointSizeF(8.25);
  StatusBar1_->setFont(small);
  StatusBar1_->SetPanelText(1, "Encoding time:");
  StatusBar1_->SetPanelText(2, "Audio mode:");
  StatusBar1_->SetPanelText(3, "Bit rate:");
  StatusBar1_->SetPanelText(4, "Disc size:");

  // --- Timers ------------------------------------------------------------------------
  Timer10_ = new vb::Timer(10000, false, w);
  Timer10_->setObjectName("Timer10");
  Timer10_->OnTick = [this] {
    Timer10_->SetEnabled(false);
    time_out = vbTrue;
  };
  // Stays off until OnLoad has finished the start-up, so no periodic reading runs in the middle of
  // it.
  Test_disk_ = new vb::Timer(2000, false, w);
  Test_disk_->setObjectName("Test_disk");
  Test_disk_->OnTick = [] { UpdateDiskFreeSpace(); };
  Encoder_Bar_ = new vb::Timer(20, false, w);
  Encoder_Bar_->setObjectName("Encoder_Bar");
  Encoder_Bar_->OnTick = [] { AnimateEncodingProgress(); };
  // Runs from load; its tick counts only once a recording sets Start_command_Flag.
  Encoder_timer_ = new vb::Timer(100, true, w);
  Encoder_timer_->setObjectName("Encoder_timer");
  Encoder_timer_->OnTick = [] { TickEncodingClock(); };

  SetStartUpPosition(StartUp::CenterScreen);
}

void DVD_KEL_mainForm::OnLoad() {
  InitMainWindow();
  // The start-up may leave the window unloaded. The timer belongs to that window, so its pointer
  // may be used only after this check.
  if (IsLoaded()) Test_disk_->SetEnabled(true);
}

bool DVD_KEL_mainForm::QueryUnload() { return !CloseRefused(); }

void DVD_KEL_mainForm::OnUnload() {
  // A connected hook takes over completely: quit is not called after it, so ending the event loop
  // is then the hook's task.
  if (OnShutdown) {
    OnShutdown();
    return;
  }
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

// "Start" (the encoder waits for the second press) or a disabled button that
// does not read "New job" means a job is under way.
bool DVD_KEL_mainForm::FileMenuGuardBlocks() {
  // The accessor loads the window if needed, which makes the direct use of Command1_ below valid.
  // A disabled "New job" button does not block, nor does an enabled button with another caption,
  // except "Start".
  const std::string caption = Command1()->Caption();
  if (caption == "Start") return true;
  return !Command1_->isEnabled() && caption != "New job";
}

void DVD_KEL_mainForm::File_open_Click() {
  if (FileMenuGuardBlocks() || !ShowWorkDirectory) return;
  // Set before the hook runs, so that whatever it opens can already read the flag.
  Set_work_directory().Inside_open = vbTrue;
  ShowWorkDirectory();
  UpdateDiskFreeSpace();
}

void DVD_KEL_mainForm::Virtual_drive_show_Click() {
  if (FileMenuGuardBlocks()) return;
  if (ShowVirtualDrive)
    ShowVirtualDrive();
  else
    Logic_drives().Show(true);
}

void DVD_KEL_mainForm::Copy_UDF_File_Click() {
  if (FileMenuGuardBlocks() || !ShowCopyDialog) return;
  ShowCopyDialog();
}

void DVD_KEL_mainForm::Exit_main_Click() {
  if (FileMenuGuardBlocks()) return;
  // Freeze_exit is a second lock besides the guard; while it is set the menu entry does nothing
  // and shows no message.
  if (Freeze_exit == vbFalse) Unload();
}

// Unlike the File entries, this one does not ask the guard, so it opens during a job too.
void DVD_KEL_mainForm::Properties_main_Click() {
  if (ShowProperties)
    ShowProperties();
  else
    Advanced_table().Show();
}

void DVD_KEL_mainForm::information_menu_Click() {
  if (ShowInformation) ShowInformation();
}

void DVD_KEL_mainForm::Help_topics_main_Click() { ShowHelpTopics(); }

void DVD_KEL_mainForm::About_main_Click() { About().Show(true); }

void DelayTimer(int ms) {
  DVD_KEL_mainForm& m = DVD_KEL_main();
  vb::Timer* t = m.Timer10();
  // Suppose an outer wait takes number 5 and an event handler starts an inner one with number 6.
  // The inner wait clears time_out when it leaves, so the outer one continues until its own
  // deadline. It then finds 5 is not the latest number and leaves Timer10 alone.
  const unsigned mine = ++g_delayGeneration;
  // Timer10 carries the wait as on Windows; a wait that begins inside this
  // one's event handling re-arms Timer10, so each wait also keeps a deadline
  // of its own and never outlives it.
  bool deadline = false;
  // Declared after the flag its handler writes, so it is destroyed first and cannot fire into a
  // dead variable.
  QTimer own;
  own.setSingleShot(true);
  own.setTimerType(Qt::PreciseTimer);
  QObject::connect(&own, &QTimer::timeout, [&deadline] { deadline = true; });
  // Switching off before changing the interval ends any earlier arming, so the new count starts
  // from the full time.
  t->SetEnabled(false);
  t->SetInterval(ms);
  t->SetEnabled(true);
  own.start(vb::ScaledMs(ms));
  // WaitForMoreEvents sleeps until something arrives instead of spinning, and either timer
  // supplies the event that ends the loop. User input is handled as well, so clicks can run
  // handlers and change job state before this returns. A time_out already set on entry skips the
  // wait.
  while (m.time_out == vbFalse && !deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  // A tick still due for this arming would end the next wait at once.
  if (mine == g_delayGeneration && m.IsLoaded()) m.Timer10()->SetEnabled(false);
  m.time_out = vbFalse;
}

void UpdateDiskFreeSpace() {
  auto& swd = Set_work_directory();
  // Until First_check is set, the default work folder is measured and the main window is not
  // touched, so this call does not load it early.
  const bool mainWindow = swd.First_check != vbFalse;
  const std::string folder = mainWindow ? DVD_KEL_main().Directory_Encoding_vob_files : swd.Default_work_directory;
  const std::string drive = folder.substr(0, 2);
  int32_t blocks = 0;
  try {
    using Fn = int32_t(const char*);
    // The bound function is kept for later calls. If binding throws, dt stays null and the next
    // call tries again.
    static Fn* dt = nullptr;
    if (!dt) dt = win::Bind<Fn>("DiskTool", "_Dt_GetNumOfLBOnDisk@4");
    blocks = dt(folder.c_str());  // the folder's own file system, not only its drive's root
  } catch (const std::exception& e) {
    // No disk-space library: count the drive as full, so no stage starts on
    // space it cannot measure.
    static bool told = false;
    // The timer repeats this call every two seconds, so the message is printed once per run rather
    // than at each failure.
    if (!told) std::fprintf(stderr, "strell-dvd: free space unknown: %s\n", e.what());
    told = true;
    blocks = 0;
  }
  // A negative count is treated as no free space.
  if (blocks < 0) blocks = 0;
  // Blocks are 2048 bytes and a megabyte here is 1,000,000 bytes, rounded down: 2,295,104 blocks
  // are 4,700,372,992 bytes, giving 4700. Converting to double first matters, since that product
  // exceeds 32 bits. Even the largest block count gives about 4.4 million, which fits the int32_t
  // below.
  const double mb = std::floor(static_cast<double>(blocks) * 2048.0 / 1000000.0);
  swd.Check_Disk_free_space = static_cast<int32_t>(mb);
  if (mainWindow)
    DVD_KEL_main().Label14()->SetCaption("Disk " + drive + " Free Space: " + keeper::NumberText(mb) + " MB");
}
