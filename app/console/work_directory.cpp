// The work folder's page, its dialog and the retarget from the main window.
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <cctype>
#include <cstdio>

#include "common/job_activity.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "console/settings_files.h"
#include "console/startup_dialogs.h"
#include "formats/halv_project.h"
#include "formats/keeper_line.h"
#include "ifo/output_lock.h"
#include "platform/vb_app.h"
#include "platform/vb_error.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "settings/encoding_stage.h"
#include "settings/project_patch.h"

namespace {

// The limit itself is enough: 7999 brings up the question, 8000 does not.
constexpr int32_t kLeastFreeMegabytes = 8000;

// Compares the last tail.size() characters, so a text shorter than the tail must be turned away
// first or the index would wrap round. The casts keep bytes above 127 from reaching toupper as
// negative numbers, which is undefined.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - tail.size() + i])) !=
        std::toupper(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

// Stops at three characters because "D:\" needs its separator: "D:\User\" becomes "D:\User", while
// "D:\" stays as it is.
std::string WithoutTrailingSeparator(std::string s) {
  while (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// Creates a folder when missing; false when it is not there afterwards. A
// folder it made is added to `made`, so a refused attempt can take it away.
bool Ensure(const std::string& folder, std::vector<std::string>* made = nullptr) {
  // The answer comes from looking again at the end, not from whether the creation succeeded. A
  // folder that something else made in the meantime therefore counts as present, but it does not
  // enter `made` and is not removed later.
  try {
    if (!win::FolderExists(folder)) {
      win::MakeDir(WithoutTrailingSeparator(folder));
      if (made) made->push_back(folder);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: cannot create %s: %s\n", folder.c_str(), e.what());
  }
  return win::FolderExists(folder);
}

// Takes away, newest first, the folders a refused attempt made; only while
// they are still empty.
void RemoveMade(const std::vector<std::string>& made) {
  // Parents are made before their children, so going backwards empties a parent before its own
  // turn comes.
  for (auto it = made.rbegin(); it != made.rend(); ++it) win::RemoveEmptyFolder(WithoutTrailingSeparator(*it));
}

// With equal lengths the tail is the whole text, so the suffix test becomes a full comparison.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && EndsWithNoCase(a, b);
}

bool IsVobName(const std::string& name) { return EndsWithNoCase(name, ".vob"); }

vb::CommandButton* Button(const char* name, const char* caption, QWidget* parent, int x, int y) {
  auto* b = new vb::CommandButton(name, caption, parent);
  b->setGeometry(x, y, 96, 28);
  return b;
}

void Refuse(const std::string& why) { vb::MsgBox(why, vb::vbExclamation, "Message"); }

}  // namespace

// --- The path rules ------------------------------------------------------------------

bool IsDrivePath(const std::string& path) {
  // Judges the form alone and never looks at the disk. "D:User" fails for want of the separator,
  // and a network path fails for want of a drive letter.
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         path[2] == '\\';
}

bool IsDriveRoot(const std::string& path) { return path.size() == 3 && IsDrivePath(path); }

bool HoldsUnsafeCharacter(const std::string& path) { return !keeper::ValueAllowed(path); }

// An empty result means the path is acceptable. The character test comes first, so the second
// message, which puts the path between quotes, cannot meet a quote inside it.
std::string WorkFolderRefusal(const std::string& path) {
  if (HoldsUnsafeCharacter(path))
    return "A work directory may not hold a double quote or a line break, please select another directory!";
  if (!IsDrivePath(path))
    return "The work directory \"" + path + "\" is not a full path on a drive (such as D:\\User\\VIDEO_TS\\), " +
           "please select another directory!";
  return {};
}

// Works out names only and touches no folder; MakeWorkFolder does the creating. "D:\Films" gives
// "D:\Films\VIDEO_TS\", and "D:\Films\VIDEO_TS" gives itself with a separator added. `create`
// lists parents before children, and each resulting folder ends in a separator. The argument must
// have no trailing separator unless it is a drive root, or the suffix tests miss.
WorkFolderRule WorkFolderFor(const std::string& p) {
  WorkFolderRule r;
  // Eleven characters is exactly a drive, a colon and "\VIDEO_TS". Such a folder directly under
  // the root gets a second one inside it: "D:\VIDEO_TS" becomes "D:\VIDEO_TS\VIDEO_TS\".
  if (EndsWithNoCase(p, "\\VIDEO_TS") && p.size() == 11) {
    r.folder = p + "\\VIDEO_TS\\";
    r.create = {r.folder};
  } else if (EndsWithNoCase(p, "\\VIDEO_TS")) {
    r.folder = p + "\\";
  } else if (IsDriveRoot(p)) {
    // A bare drive gets two levels, "D:\User\" and then "D:\User\VIDEO_TS\". If the second is not
    // there afterwards, "D:\VIDEO_TS\" takes its place.
    r.folder = p + "User\\VIDEO_TS\\";
    r.create = {p + "User\\", r.folder};
    r.fallback = p + "VIDEO_TS\\";
  } else {
    r.folder = p + "\\VIDEO_TS\\";
    r.create = {r.folder};
    r.fallback = r.folder;
  }
  return r;
}

// Failed creations are not reported here: the name returned is the one decided on, and it does not
// prove that the folder exists. Folders that were really created are added to `made` for the
// caller to undo.
std::string MakeWorkFolder(const std::string& p, std::vector<std::string>* made) {
  WorkFolderRule r = WorkFolderFor(p);
  for (const std::string& f : r.create) Ensure(f, made);
  if (r.fallback && !win::FolderExists(r.folder)) {
    r.folder = *r.fallback;
    Ensure(r.folder, made);
  }
  return r.folder;
}

// Accepts the stem, any number of digits and the extension, in either case: "DVD_kel.vob" and
// "dvd_kel12.VOB" pass, "DVD_kel_old.vob" does not. The length test guarantees 7 + 4 characters,
// so the stem and the extension cannot overlap and the digit loop has a valid range.
bool IsStationRecording(const std::string& name) {
  static const std::string kStem = "DVD_kel";
  if (name.size() < kStem.size() + 4 || !IsVobName(name) || !EqualsNoCase(name.substr(0, kStem.size()), kStem))
    return false;
  for (size_t i = kStem.size(); i < name.size() - 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool RecordingHeldElsewhere(const std::string& folder) {
  try {
    // Either lock is enough to call the folder held: the one on the recording's name or the one on
    // the output folder. The lock result is not kept, so the answer describes this moment only. A
    // missing folder is held by nobody.
    return win::FolderExists(folder) && (!win::NameLock::TryHold(win::JoinPath(folder, "DVD_kel.vob")) ||
                                         OutputFolderHeldElsewhere(folder));
  } catch (const std::exception&) {
    return false;  // no lock can be made there: the clearing says what fails
  }
}

void ClearEarlierRecordings(const std::string& folder) {
  // Drop mode on the station's own recording reads that set next: it stays.
  const std::string& dropped = vb::CommandLine();
  // The folders are compared as files on disk, not as text, so another spelling of the same folder
  // still matches. With "D:\User\VIDEO_TS\DVD_kel3.vob" dropped and that folder as the work
  // folder, nothing is deleted.
  if (!dropped.empty() && IsStationRecording(win::FileNamePart(dropped)) &&
      win::SameFile(win::FolderPart(dropped), WithoutTrailingSeparator(folder)))
    return;
  if (RecordingHeldElsewhere(folder)) return;
  win::DeleteFilesWhere(folder, IsStationRecording);
}

std::vector<std::string> ForeignVobFiles(const std::string& folder) {
  std::vector<std::string> foreign;
  // A missing folder has nothing to erase and gives an empty list. Something that exists but
  // cannot be listed goes on to ListFiles, whose exception the caller must handle.
  if (!win::NameExists(folder)) return foreign;
  for (const std::string& name : win::ListFiles(folder))
    if (IsVobName(name) && !IsStationRecording(name)) foreign.push_back(name);
  return foreign;
}

bool ConfirmVobErase(const std::string& folder) {
  return vb::MsgBox("All your files will be erased under work directory: (" + folder + ") !?", vb::vbYesNo) ==
         vb::vbYes;
}

// Changes only a bare drive: "D:\" becomes "D:\User\VIDEO_TS\", with the parent made first. The
// new name is returned whether or not the folders came up, and they are not recorded for removal.
std::string DriveRootRule(const std::string& folder) {
  if (!IsDriveRoot(folder)) return folder;
  Ensure(folder + "User\\");
  Ensure(folder + "User\\VIDEO_TS\\");
  return folder + "User\\VIDEO_TS\\";
}

// --- Set_work_directory ----------------------------------------------------------------

void Set_work_directoryForm::Build(QWidget* w) {
  const int W = 470, H = 270;
  w->setWindowTitle("Select work dirctory");
  w->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  w->setFixedSize(W, H);
  auto* head = new vb::Label("Label2", "Please select work directory for your DVD files.", w);
  head->setGeometry(16, 12, W - 32, 22);
  head->setFont(Enlarged(head->font(), 1.0));
  auto* note = new vb::Label(
      "Label3", "Note: This directory will be located on a SCSI hard drive and its size will be more than 8GB.", w);
  note->setGeometry(16, 38, W - 32, 36);
  note->setWordWrap(true);
  Label4_ = new vb::Label("Label4", "", w);
  Label4_->setGeometry(16, 76, W - 32, 22);
  Label4_->SetForeColor(255, 0, 0);
  auto* frame = new QGroupBox("Directory", w);
  frame->setObjectName("Frame1");
  frame->setGeometry(16, 102, W - 32, 100);
  // The caption doubles as the default: it stays in place when OnLoad cannot read the settings
  // file.
  Label1_ = new vb::Label("Label1", "C:\\", frame);
  Label1_->setGeometry(12, 26, W - 56, 22);
  Label1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Command4_ = Button("Command4", "Change directory", frame, W - 32 - 150, 60);
  Command4_->setFixedWidth(138);
  Command1_ = Button("Command1", "Back", w, W - 320, H - 46);
  Command2_ = Button("Command2", "Next", w, W - 216, H - 46);
  Command3_ = Button("Command3", "Exit", w, W - 112, H - 46);
  Command2_->setDefault(true);
  SetCancelButton(Command3_);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { WorkDirectoryBack(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { WorkDirectoryNext(); });
  QObject::connect(Command3_, &QPushButton::clicked, w, [this] { WorkDirectoryExit(); });
  QObject::connect(Command4_, &QPushButton::clicked, w, [this] { ChangeDirectory(); });
  if (QScreen* s = QGuiApplication::primaryScreen()) w->move(s->availableGeometry().center() - QPoint(W / 2, H / 2));
}

void Set_work_directoryForm::OnLoad() {
  try {
    Label1_->SetCaption(ReadSessionParameters(1).work_directory);
  } catch (const std::exception& e) {
    // The page offers its design folder; the main window's start reports the file.
    std::fprintf(stderr, "strell-dvd: %s\n", e.what());
  }
  // Inside_open chooses what the dialog's OK does: vbFalse only updates this page, any other value
  // retargets the main window's recording. directory_ok_flag stays vbFalse until the dialog has
  // accepted a folder, and Next then skips its own path checks.
  Inside_open = vbFalse;
  First_check = vbFalse;
  directory_ok_flag = vbFalse;
}

// The dialog belongs to this step: leaving the step closes it.
void Set_work_directoryForm::Leave() {
  work_directory().Unload();
  Unload();
}

void Set_work_directoryForm::WorkDirectoryNext() {
  if (directory_ok_flag == vbFalse) {
    // The folder from the settings file has not been through the dialog, so its form is checked
    // here and a bare drive is extended. The result goes back to both the caption and the dialog's
    // member, which keeps the two in step.
    const std::string kept = Label1()->Caption();
    if (const std::string why = WorkFolderRefusal(kept); !why.empty()) {
      Refuse(why);
      return;
    }
    const std::string candidate = DriveRootRule(kept);
    Label1_->SetCaption(candidate);
    work_directory().work_directory = candidate;
  }
  // Taken from the caption while the page is still loaded, since Leave destroys the window further
  // down.
  Default_work_directory = Label1_->Caption();
  UpdateDiskFreeSpace();
  // Yes carries on with the small disk. No leaves the page open with the red line filled, so
  // another folder can be chosen.
  if (Check_Disk_free_space < kLeastFreeMegabytes) {
    if (vb::MsgBox("Your hard disk less than 8GB, do you want continue", vb::vbYesNo) == vb::vbNo) {
      Label4_->SetCaption("Your hard disk less than 8GB, Please change hard disk!");
      return;
    }
  }
  Leave();
  DVD_KEL_main().Show();
}

// Going forward again loads this page afresh: the caption is read from the settings file and
// directory_ok_flag is cleared, so the next folder is checked anew.
void Set_work_directoryForm::WorkDirectoryBack() {
  Set_region_code().Show();
  Leave();
}

void Set_work_directoryForm::WorkDirectoryExit() {
  Leave();
  vb::EndProcess(0);
}

void Set_work_directoryForm::ChangeDirectory() { work_directory().Show(); }

// --- FolderList ------------------------------------------------------------------------

FolderList::FolderList(const char* name, QWidget* parent) : QListWidget(parent) {
  setObjectName(QString::fromLatin1(name));
  // Rows and targets_ run in parallel, so the row number finds the full path that the indented
  // text does not show. The range test guards against an item that is no longer in the list.
  QObject::connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const int row = this->row(item);
    if (row < 0 || row >= static_cast<int>(targets_.size())) return;
    try {
      SetPath(targets_[row]);
    } catch (const std::exception&) {
      // The folder went away since the list was filled: the list stays.
    }
  });
}

// Checks everything before changing anything, so a path that is refused leaves the list and Path()
// as they were. The argument may be an element of targets_, as it is when a row is activated; it
// must not be read once targets_ has been cleared.
void FolderList::SetPath(const std::string& winPath) {
  std::string path = WithoutTrailingSeparator(win::CollapseSeparators(winPath));
  // A drive typed without its separator is taken as the root: "D:" becomes "D:\".
  if (path.size() == 2 && path[1] == ':') path += "\\";
  if (!IsDrivePath(path) || !win::FolderExists(path))
    throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + winPath);
  if (std::optional<std::string> stored = win::FindStoredName(path)) path = WithoutTrailingSeparator(*stored);
  path_ = path;
  clear();
  targets_.clear();
  // The path from the drive down, then the folders inside it.
  std::string at = path.substr(0, 3);
  int depth = 0;
  // Adds the text and its target together; a row added any other way would shift the targets of
  // those after it.
  auto add = [this](const std::string& text, const std::string& target, int indent) {
    addItem(vb::Q(std::string(indent * 2, ' ') + text));
    targets_.push_back(target);
  };
  add(at, at, depth++);
  // Starts behind the root, so a bare drive adds nothing here. "D:\User\VIDEO_TS" gives "D:\",
  // then "User" indented by 2 and "VIDEO_TS" by 4; the subfolders follow at 6.
  for (size_t from = 3; from < path.size();) {
    size_t sep = path.find('\\', from);
    if (sep == std::string::npos) sep = path.size();
    const std::string part = path.substr(from, sep - from);
    at = win::JoinPath(at, part);
    add(part, at, depth++);
    from = sep + 1;
  }
  // Done before the subfolders are added, while the last row is still the opened folder itself.
  setCurrentRow(count() - 1);
  try {
    for (const std::string& sub : win::ListFolders(path)) add(sub, win::JoinPath(path, sub), depth);
  } catch (const std::exception&) {
    // An unreadable folder shows no subfolders.
  }
  // Called last, when path_ and the rows agree, and also when the subfolders could not be read.
  // The dialog uses it to copy the path into its text box.
  if (OnChange) OnChange();
}

// --- work_directory ----------------------------------------------------------------------

void work_directoryForm::Build(QWidget* w) {
  const int W = 360, H = 330;
  w->setWindowTitle("Change Directory");
  w->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  w->setFixedSize(W, H);
  auto* label = new vb::Label("Label1", "Enter or select a destination directory", w);
  label->setGeometry(12, 10, W - 24, 20);
  Text1_ = new vb::TextBox("Text1", w);
  Text1_->setGeometry(12, 34, W - 24, 24);
  Dir1_ = new FolderList("Dir1", w);
  Dir1_->setGeometry(12, 66, W - 132, 220);
  Drive1_ = new vb::ComboBox("Drive1", w);
  Drive1_->setGeometry(12, 294, W - 132, 26);
  Command1_ = Button("Command1", "OK", w, W - 108, 66);
  Command2_ = Button("Command2", "Cancel", w, W - 108, 102);
  Command1_->setDefault(true);
  SetCancelButton(Command2_);
  for (char c = 'a'; c <= 'z'; ++c)
    if (win::DriveHostFolder(std::string(1, c))) Drive1_->AddItem(std::string(1, c) + ":");
  Dir1_->OnChange = [this] { Text1_->SetText(Dir1_->Path()); };
  // Qt sends `activated` for a choice the user makes, not for a change from code, so setting the
  // drive in OnLoad does not start a drive change.
  QObject::connect(Drive1_, qOverload<int>(&QComboBox::activated), w, [this](int) { ChangeDrive(); });
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { WorkDirectoryOK(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { Unload(); });
  if (QScreen* s = QGuiApplication::primaryScreen()) w->move(s->availableGeometry().center() - QPoint(W / 2, H / 2));
}

void work_directoryForm::OnLoad() {
  // On the first visit of the start-up page nothing is chosen yet: the lists
  // open on the folder the page offers.
  std::string folder = work_directory;
  if (folder.empty() && Set_work_directory().IsLoaded()) folder = Set_work_directory().Label1()->Caption();
  try {
    // Thrown only to reach the handler below, so having no folder and having one that cannot be
    // opened both end at "C:\".
    if (folder.empty()) throw vb::RuntimeError(vb::ErrPathNotFound, "no folder");
    drive_ = folder.substr(0, 2);
    Drive1_->SetText(std::string(1, char(std::tolower(static_cast<unsigned char>(folder[0])))) + ":");
    Dir1_->SetPath(folder);
  } catch (const std::exception&) {
    drive_ = "C:";
    Drive1_->SetText("c:");
    try {
      Dir1_->SetPath("C:\\");
    } catch (const std::exception&) {
    }
    work_directory = "C:\\";
  }
  // Replaces what OnChange has just written. On a first visit the member can still be empty
  // although the list shows a folder; the empty box then means that OK takes the list's folder.
  Text1_->SetText(work_directory);
}

void work_directoryForm::ChangeDrive() {
  const std::string drive = Drive1_->Text().substr(0, 2);
  try {
    Dir1_->SetPath(drive + "\\");
    // Reached only when the root could be opened, so drive_ keeps the last drive that worked.
    drive_ = drive;
  } catch (const std::exception&) {
    vb::MsgBox("Drive is not ready, please check your drive!!!", vb::vbExclamation, "Message");
  }
}

// Runs in a fixed order: refuse during a job, open or create the typed folder, derive the work
// folder, look for foreign VOB files, ask, and only then store the choice. Until that point a
// refusal can be undone by removing what `made` lists.
void work_directoryForm::WorkDirectoryOK() {
  // The job records into the work folder and builds its image there.
  if (Set_work_directory().Inside_open != vbFalse && JobUnderWay()) {
    Refuse("The work directory can not be changed while a job is running!");
    return;
  }
  // Copied first, because a successful SetPath overwrites the box through OnChange.
  const std::string typed = Text1_->Text();
  // An empty box is let through on purpose: it stands for the folder open in the list.
  if (const std::string why = WorkFolderRefusal(typed); !typed.empty() && !why.empty()) {
    Refuse(why);
    return;
  }
  std::vector<std::string> made;  // what this attempt creates; a refusal takes it away again
  try {
    Dir1_->SetPath(typed);
  } catch (const std::exception&) {
    // A name that stands there but is no folder to open (a file, a link that
    // leads to itself) would leave the old folder without a word.
    if (!typed.empty() && win::NameExists(typed)) {
      Refuse("The work directory \"" + typed +
             "\" is not a folder that can be opened, please select another directory!");
      return;
    }
    try {
      win::MakeDir(WithoutTrailingSeparator(typed));
      // Noted before the folder is opened, so it can be taken away even if opening it fails. For a
      // missing "D:\Films", `made` ends up with that folder and "D:\Films\VIDEO_TS\", and
      // RemoveMade takes the inner one first.
      made.push_back(typed);
      Dir1_->SetPath(typed);
    } catch (const std::exception&) {
      // The list keeps its folder; the rules take that one.
    }
  }
  const std::string p = Dir1_->Path();
  if (p.empty()) {
    RemoveMade(made);
    vb::MsgBox(" Please select output directory !!!", vb::vbExclamation, "Message");
    return;
  }
  const std::string before = work_directory;
  const std::string w = MakeWorkFolder(p, &made);
  auto& page = Set_work_directory();
  // VOB files the station did not record (a disc's, the operator's) go only
  // after the job's own erase question; No keeps the old folder.
  bool eraseVobs = false;
  try {
    eraseVobs = !ForeignVobFiles(w).empty();
  } catch (const std::exception& e) {
    RemoveMade(made);
    Refuse("The work directory cannot be changed to " + w + " (" + e.what() + ").");
    return;
  }
  // The VOBs of a folder another station records into are not asked for.
  if (eraseVobs && RecordingHeldElsewhere(w)) {
    RemoveMade(made);
    Refuse(w + kOutputFolderBusy);
    return;
  }
  if (eraseVobs && !ConfirmVobErase(w)) {
    RemoveMade(made);
    return;
  }
  Text1_->SetText(w);
  // Must be set before RetargetWorkDirectory, which reads its target from this member and takes no
  // path argument.
  work_directory = w;
  if (page.Inside_open != vbFalse) {
    if (!RetargetWorkDirectory(&made)) {
      // The retarget has already told the user why it failed, so the old value goes back without a
      // second message and the dialog closes as usual.
      work_directory = before;
      RemoveMade(made);
    }
  } else {
    if (eraseVobs) {
      try {
        // On the start-up route no retarget follows, so the erase that was agreed to happens here.
        // A failure puts the old folder and the typed text back and keeps the dialog open.
        DeleteWorkFiles(w, ".vob");
      } catch (const std::exception& e) {
        work_directory = before;
        Text1_->SetText(typed);
        Refuse("The work directory cannot be changed to " + w + " (" + e.what() + ").");
        return;
      }
    }
    page.Label1()->SetCaption(w);
  }
  page.directory_ok_flag = vbTrue;
  Unload();
  UpdateDiskFreeSpace();
}

// --- RetargetWorkDirectory ---------------------------------------------------------------

bool RetargetWorkDirectory(std::vector<std::string>* made) {
  // Shows its own message and returns false on failure; true means that the project file and both
  // main window members name the new folder. The members are written last, so after a failure they
  // still hold the folder in use.
  auto& m = DVD_KEL_main();
  const std::string target = work_directory().work_directory;
  std::string folder = target;
  try {
    if (const std::string why = WorkFolderRefusal(folder); !why.empty())
      throw vb::RuntimeError(vb::ErrBadFileName, why);
    folder = WithoutTrailingSeparator(folder);
    if (folder.size() == 3) folder.pop_back();  // "D:\" is the bare drive "D:"
    if (folder.size() == 2) {
      folder += "\\user";
      Ensure(folder, made);
    }
    if (!EndsWithNoCase(folder, "VIDEO_TS")) {
      folder += "\\VIDEO_TS";
      Ensure(folder, made);
    }
    // The results of Ensure are not looked at above; this one test catches a failure at either
    // level.
    if (!win::FolderExists(folder)) throw vb::RuntimeError(vb::ErrPathNotFound, "the folder cannot be created");
    if (std::optional<std::string> stored = win::FindStoredName(folder)) folder = *stored;
    // The limit applies to the whole file path, not the folder: "D:\User\VIDEO_TS" has 16
    // characters and the name with its separator 12, which makes 28.
    const std::string recording = folder + "\\DVD_kel.vob";
    // A path the encoder cannot take is refused before any VOB goes.
    if (recording.size() > halv::kVobFilePathMax)
      throw vb::RuntimeError(vb::ErrBadFileName, "the path is too long for the encoder");
    // Its VOBs go next: not while another station records into it.
    if (RecordingHeldElsewhere(folder))
      throw vb::RuntimeError(vb::ErrPathFileAccess, "it is being used by another job");
    // The recording must be possible there: a probe file made and taken away.
    {
      // Uses the recording's real name, so the test meets the same conditions as the recording.
      // The inner block ends the probe's life before the file is deleted.
      win::File probe = win::File::Create(recording);
    }
    win::DeleteFileA(recording);
    // Nothing brings these files back, which is why the length, lock and write tests stand before
    // it.
    DeleteWorkFiles(folder, ".vob");
    ProjectPatch patch;
    // Only the recording path is filled in. Code -101 gets its own message about the length; other
    // codes than 0 are reported with their number.
    patch.vobFilePath = recording;
    const int32_t code = PatchProjectFile(ProjectFilePath(), patch);
    if (code == -101) throw vb::RuntimeError(vb::ErrBadFileName, "the path is too long for the encoder");
    if (code != 0)
      throw vb::RuntimeError(vb::ErrDeviceIO, "the encoder project file " + ProjectFilePath() +
                                                  " could not be updated (code " + std::to_string(code) + ")");
    m.Directory_Encoding_vob_files = folder;
    m.Encoding_vob_files = recording;
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: work directory %s: %s\n", target.c_str(), e.what());
    // Names the target as it was asked for, not the extended folder, and the folder that stays in
    // use.
    vb::MsgBox("The work directory cannot be changed to " + target + " (" + e.what() +
                   "). The work directory stays " + m.Directory_Encoding_vob_files + ".",
               vb::vbExclamation, "Message");
    return false;
  }
}
