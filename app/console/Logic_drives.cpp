#include "console/Logic_drives.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "platform/vb_msgbox.h"
#include "platform/win_dosdev.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

const char kSystemError[] = "There are system errors, please check your system!!!";
// Host folders are often longer than the 50 characters a Windows lookup allows;
// a definition that did not fit would read as "not in use" and could never be
// listed or removed.
constexpr unsigned long kQueryBuffer = 1024;

void Say(const std::string& text, int icon = vb::vbExclamation) { vb::MsgBox(text, icon, "Message"); }

// Both dialogs have a fixed border: the size their controls ask for, at least
// `minWidth` wide, whatever the texts shown later.
void FixSize(QWidget* w, int minWidth) {
  w->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  QSize size = w->sizeHint();
  w->setFixedSize(std::max(size.width(), minWidth), size.height());
}

// The drive list with every letter in use, the longest it can be.
std::string AllDrivesList() {
  std::string list = " ";
  for (char d = 'A'; d <= 'Z'; ++d) list += std::string(1, d) + " , ";
  return list;
}

std::string Definition(const std::string& device) {
  char buf[kQueryBuffer];
  unsigned long n = win::QueryDosDeviceA(device.c_str(), buf, kQueryBuffer);
  return n == 0 ? std::string() : std::string(buf);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Reads the entry box into one upper-case letter; shows the message and returns
// false when there is none.
bool ReadEntryLetter(std::string* letter) {
  vb::TextBox* box = Logic_drives().Text1();
  std::string entry = box->Text();
  if (entry.empty()) {
    Say("Please input a letter for your drive !");
    return false;
  }
  if (entry.size() == 2) {
    entry = entry.substr(0, 1);
    box->SetText(entry);
  }
  unsigned char c = static_cast<unsigned char>(entry[0]);
  if (c >= 'a' && c <= 'z') {
    entry[0] = static_cast<char>(c - 32);
    box->SetText(entry);
    c = static_cast<unsigned char>(entry[0]);
  }
  // An entry of three or more characters would define a name that is no drive.
  if (c < 'A' || c > 'Z' || entry.size() != 1) {
    Say("Please input correct letter !");
    return false;
  }
  *letter = entry;
  return true;
}

bool EndsWithVideoTs(const std::string& folder) {
  return folder.size() > 10 && Upper(folder.substr(folder.size() - 10)) == "\\VIDEO_TS\\";
}

}  // namespace

void ListDosDrives() {
  try {
    std::string list = " ";
    bool any = false;
    for (char d = 'A'; d <= 'Z'; ++d) {
      std::string device = std::string(1, d) + ":";
      if (!Definition(device).empty()) {
        list += std::string(1, d) + " , ";
        any = true;
      }
    }
    if (any) Logic_drives().StatusBar1()->SetSimpleText(list);
  } catch (const std::exception& e) {
    NoteTrapCause("virtual drive", e);
    Say(kSystemError);
  }
}

void DefineVirtualDrive() {
  try {
    std::string letter;
    if (!ReadEntryLetter(&letter)) return;
    std::string device = letter + ":";
    if (!Definition(device).empty()) {
      Say("This Drive is not available");
      return;
    }
    std::string mapping = Logic_drives().StatusBar2()->SimpleText();
    // Too short to lose its "\VIDEO_TS\": there is no target to form.
    if (mapping.size() < 10) {
      Say(kSystemError);
      return;
    }
    // The target is the folder above VIDEO_TS; anything else would map the
    // wrong folder (or a cut-off path) to the drive.
    if (!EndsWithVideoTs(mapping)) {
      Say("Please select <VIDEO_TS> subdirectory !!!");
      return;
    }
    std::string target = mapping.substr(0, mapping.size() - 10);
    if (win::DefineDosDeviceA(0, device.c_str(), target.c_str()) == 0) {
      Say(kSystemError);
      return;
    }
    ListDosDrives();
    Say(letter + " drive is defined !!!", vb::vbInformation);
    Logic_drives().Text1()->SetText("");
  } catch (const std::exception& e) {
    NoteTrapCause("virtual drive", e);
    Say(kSystemError);
  }
}

void RemoveVirtualDrive() {
  try {
    std::string letter;
    if (!ReadEntryLetter(&letter)) return;
    std::string device = letter + ":";
    std::string def = Definition(device);
    if (def.empty()) {
      Say("There is not this drive in your system !");
      return;
    }
    if (def.compare(0, 4, "\\??\\") != 0) {
      Say("This Drive can not remove !!!", vb::vbCritical);
      return;
    }
    if (win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, device.c_str(), "") == 0) {
      Say(kSystemError);
      return;
    }
    ListDosDrives();
    Say(letter + " drive has been removed from your system !");
    Logic_drives().Text1()->SetText("");
  } catch (const std::exception& e) {
    NoteTrapCause("virtual drive", e);
    Say(kSystemError);
  }
}

// --- Logic_drives -----------------------------------------------------------

void Logic_drivesForm::Build(QWidget* w) {
  w->setWindowTitle("Virtual drive");
  w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* lay = new QVBoxLayout(w);

  auto* drives = new QGroupBox("There are drives in your system as follow:", w);
  auto* dl = new QVBoxLayout(drives);
  StatusBar1_ = new vb::StatusBar("StatusBar1", 0, drives);
  StatusBar1_->setSizeGripEnabled(false);
  StatusBar1_->SetElideMiddle(true);  // the dialog is made wide enough for all 26 letters
  dl->addWidget(StatusBar1_);
  lay->addWidget(drives);

  auto* opts = new QGroupBox(w);
  auto* ol = new QHBoxLayout(opts);
  Check1_ = new vb::CheckBox("Check1", "Automatically define destination drive", opts);
  ol->addWidget(Check1_);
  ol->addWidget(new QLabel("Default drive:", opts));
  Text2_ = new vb::TextBox("Text2", opts);
  Text2_->setMaximumWidth(40);
  ol->addWidget(Text2_);
  lay->addWidget(opts);

  auto* map = new QGroupBox(w);
  auto* ml = new QGridLayout(map);
  ml->addWidget(new QLabel("Mapping Directory:", map), 0, 0);
  StatusBar2_ = new vb::StatusBar("StatusBar2", 0, map);
  StatusBar2_->setSizeGripEnabled(false);
  StatusBar2_->SetElideMiddle(true);  // a deep folder must not widen the fixed dialog
  ml->addWidget(StatusBar2_, 0, 1);
  ml->addWidget(new QLabel("Entry drive letter:", map), 1, 0);
  Text1_ = new vb::TextBox("Text1", map);
  Text1_->setMaximumWidth(40);
  ml->addWidget(Text1_, 1, 1, Qt::AlignLeft);
  lay->addWidget(map);

  auto* buttons = new QHBoxLayout();
  Browse_ = new vb::CommandButton("Browse", "Browse", w);
  Define_ = new vb::CommandButton("Define", "Define", w);
  Remove_ = new vb::CommandButton("Remove", "Remove", w);
  Exit_ = new vb::CommandButton("Exit", "Exit", w);
  for (auto* b : {Browse_, Define_, Remove_, Exit_}) buttons->addWidget(b);
  lay->addLayout(buttons);

  QObject::connect(Browse_, &QPushButton::clicked, [this] { Browse_Click(); });
  QObject::connect(Define_, &QPushButton::clicked, [this] { Define_Click(); });
  QObject::connect(Remove_, &QPushButton::clicked, [] { RemoveVirtualDrive(); });
  QObject::connect(Exit_, &QPushButton::clicked, [this] { Exit_Click(); });
  SetCancelButton(Exit_);
  FixSize(w, w->fontMetrics().horizontalAdvance(vb::Q(AllDrivesList())) + 60);
}

void Logic_drivesForm::OnLoad() {
  Text2_->SetText(IFO_main().Virtual_drive_text2_keeper);
  Text2_->setEnabled(false);
  Check1_->SetValue(2);
  Check1_->setEnabled(false);
  StatusBar2_->SetSimpleText(IFO_main().Combo2()->Text());
  ListDosDrives();
}

void Logic_drivesForm::Browse_Click() { DIR_path_1().Show(true); }

void Logic_drivesForm::Define_Click() {
  if (StatusBar2()->SimpleText().empty()) {
    Say("Please select your mapping directory ! ");
    return;
  }
  DefineVirtualDrive();
}

void Logic_drivesForm::Exit_Click() {
  IFO_main().Virtual_drive_text2_keeper = Text2()->Text();
  IFO_main().Virtual_drive_auto_define_Falg = Check1()->Value();
  Unload();
}

// --- DIR_path_1 ---------------------------------------------------------------

void DIR_path_1Form::Build(QWidget* w) {
  w->setWindowTitle("Virtual drive mapping directory");
  w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                    Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* lay = new QVBoxLayout(w);
  Text1_ = new vb::TextBox("Text1", w);
  Text1_->setReadOnly(true);
  lay->addWidget(Text1_);
  Drive1_ = new vb::ComboBox("Drive1", w);
  Drive1_->setEditable(false);  // a drive list: only drives can be chosen
  lay->addWidget(Drive1_);
  Dir1_ = new QListWidget(w);
  Dir1_->setObjectName("Dir1");
  lay->addWidget(Dir1_);
  auto* buttons = new QHBoxLayout();
  auto* ok = new vb::CommandButton("Command1", "OK", w);
  auto* cancel = new vb::CommandButton("Command2", "Cancel", w);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, [this] { OK_Click(); });
  QObject::connect(cancel, &QPushButton::clicked, [this] { Cancel_Click(); });
  QObject::connect(Dir1_, &QListWidget::itemDoubleClicked, [this](QListWidgetItem* item) {
    std::string name = vb::S(item->text());
    if (name == "..")
      SetDirPath(path_.size() > 3 ? win::FolderPart(path_) : path_);
    else
      SetDirPath(win::JoinPath(path_, name));
  });
  QObject::connect(Drive1_, QOverload<int>::of(&QComboBox::activated), [this](int) { Drive1_Change(); });
  SetCancelButton(cancel);
  FixSize(w, 0);
}

void DIR_path_1Form::OnLoad() {
  // Opens on the program's drive and folder, where the program was started
  // from; the process's working folder is wherever the operator's shell was.
  const std::string home = win::AppPath();
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string device = std::string(1, d) + ":";
    if (!Definition(device).empty()) Drive1_->AddItem(device);
  }
  Drive1_->SetText(home.substr(0, 2));
  SetDirPath(home);
}

void DIR_path_1Form::Drive1_Change() {
  std::string root = Drive1()->Text() + "\\";
  if (!win::FolderExists(root)) {
    Say("Drive is not ready, please check your drive!!!");
    Drive1()->SetText(path_.substr(0, 2));
    return;
  }
  SetDirPath(root);
}

void DIR_path_1Form::SetDirPath(const std::string& winPath) {
  path_ = winPath;
  if (path_.size() > 3 && path_.back() == '\\') path_.pop_back();
  if (Text1_) Text1_->SetText(path_);
  FillFolders();
}

void DIR_path_1Form::FillFolders() {
  if (!Dir1_) return;
  Dir1_->clear();
  if (path_.size() > 3) Dir1_->addItem("..");
  try {
    for (const auto& f : win::ListFolders(path_)) Dir1_->addItem(vb::Q(f));
  } catch (const std::exception& e) {
    NoteTrapCause("virtual drive browse", e);
    Say("Drive is not ready, please check your drive!!!");
  }
}

void DIR_path_1Form::OK_Click() {
  std::string p = path_;
  if (p.empty()) {
    Say(" Please select input file !!!");
    return;
  }
  if (p.size() > 10 && Upper(p.substr(p.size() - 9)) == "\\VIDEO_TS") {
    mapping_dir = p + "\\";
    // A VIDEO_TS folder right on a drive root: the drive would map the root
    // itself, so the mapping goes one level deeper (nothing is created).
    if (mapping_dir.size() == 12) mapping_dir += "VIDEO_TS\\";
    Logic_drives().StatusBar2()->SetSimpleText(mapping_dir);
    Unload();
    return;
  }
  Say("Please select <VIDEO_TS> subdirectory !!!");
}
