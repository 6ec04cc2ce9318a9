// The work folder: the start-up page "Select work dirctory", the dialog
// "Change Directory" that turns a picked folder into a work folder, and the
// retarget of the running main window to a folder chosen from its menu.
#pragma once
#include <QListWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/main_window_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class Set_work_directoryForm : public vb::Form, public Set_work_directoryState {
public:
  Set_work_directoryForm() : vb::Form("Set_work_directory") {}
  // Inside_open, Check_Disk_free_space, First_check, Default_work_directory
  // are Set_work_directoryState's.
  Flag directory_ok_flag = vbFalse;  // a folder came from the dialog's "OK" in this step

  vb::Label* Label1() { EnsureLoaded(); return Label1_; }   // the candidate work folder
  vb::Label* Label4() { EnsureLoaded(); return Label4_; }   // the red refusal line
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "Back"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "Next"
  vb::CommandButton* Command3() { EnsureLoaded(); return Command3_; }  // "Exit"
  vb::CommandButton* Command4() { EnsureLoaded(); return Command4_; }  // "Change directory"

  void WorkDirectoryNext();
  void WorkDirectoryBack();
  void WorkDirectoryExit();
  void ChangeDirectory();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  void Leave();
  vb::Label *Label1_{}, *Label4_{};
  vb::CommandButton *Command1_{}, *Command2_{}, *Command3_{}, *Command4_{};
};
inline Set_work_directoryForm& Set_work_directory() { return vb::Instance<Set_work_directoryForm>(); }

// The folder list of the dialog: the folder's path from its drive down, then
// its subfolders; a double click opens an entry.
class FolderList : public QListWidget {
public:
  explicit FolderList(const char* name, QWidget* parent = nullptr);
  // "D:\" for a drive root, "D:\Movies" below it, as the file system spells it.
  const std::string& Path() const { return path_; }
  // Throws vb::RuntimeError 76 (path not found) when the folder is not there.
  void SetPath(const std::string& winPath);
  std::function<void()> OnChange;

private:
  std::string path_;
  std::vector<std::string> targets_;
};

class work_directoryForm : public vb::Form {
public:
  work_directoryForm() : vb::Form("work_directory") {}
  std::string work_directory;   // the work folder, ending in "\VIDEO_TS\" when chosen here

  vb::TextBox* Text1() { EnsureLoaded(); return Text1_; }     // the path box
  FolderList* Dir1() { EnsureLoaded(); return Dir1_; }
  vb::ComboBox* Drive1() { EnsureLoaded(); return Drive1_; }
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "OK"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "Cancel"

  void WorkDirectoryOK();
  void ChangeDrive();

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;

private:
  vb::TextBox* Text1_{};
  FolderList* Dir1_{};
  vb::ComboBox* Drive1_{};
  vb::CommandButton *Command1_{}, *Command2_{};
  std::string drive_;  // the drive the folder list is on
};
inline work_directoryForm& work_directory() { return vb::Instance<work_directoryForm>(); }

// --- The path rules ------------------------------------------------------------------

// Exactly a drive root: a letter, ":" and "\".
bool IsDriveRoot(const std::string& path);
// A letter, ":" and "\" at the start: the only form a work folder may have.
bool IsDrivePath(const std::string& path);
// A double quote, CR or LF cannot stand in the settings file's line form.
bool HoldsUnsafeCharacter(const std::string& path);
// Why a folder cannot be a work folder ("" when it can).
std::string WorkFolderRefusal(const std::string& path);

// The work folder for the folder list's path P, and what is created for it
// (parents first).
struct WorkFolderRule {
  std::string folder;                 // W, ending in "\"
  std::vector<std::string> create;    // created when missing
  std::optional<std::string> fallback;  // "VIDEO_TS" inside P, when W could not be made
};
WorkFolderRule WorkFolderFor(const std::string& p);
// Applies the rule: creates what it names, falls back once; returns W. The
// folders it made are added to `made`.
std::string MakeWorkFolder(const std::string& p, std::vector<std::string>* made = nullptr);

// The start-up page's rule for a folder kept in "parameter_keeper": a drive
// root becomes root & "User\VIDEO_TS\" (created); any other text is kept.
std::string DriveRootRule(const std::string& folder);

// The station's own recording files: "DVD_kel.vob" and its numbered
// companions ("DVD_kel2.vob", ...), in any case.
bool IsStationRecording(const std::string& name);
// Another station sharing the folder is recording into it, or making the
// title set and image of its recording: that set is not an earlier run's.
bool RecordingHeldElsewhere(const std::string& folder);
// The start-up's clearing of earlier recordings: the station's own recording
// files of the folder, except the set given on the command line (drop mode
// reads it next). A folder that cannot be listed or a file that cannot be
// deleted throws; a set another station holds stays.
void ClearEarlierRecordings(const std::string& folder);
// The VOB files of a folder that the station did not record.
std::vector<std::string> ForeignVobFiles(const std::string& folder);
// Before a folder holding VOB files the station did not record becomes the
// work folder: the job's erase question. False when the operator keeps the
// old folder.
bool ConfirmVobErase(const std::string& folder);

// Moves the running main window to work_directory.work_directory: the new
// folder's recordings are deleted, the recording path is written into the
// encoder project file, then the main window's folder and recording path
// change. Each step is done before anything is changed; when one fails the
// old folder stays, work_directory.work_directory with it, and a message says
// so. Returns whether the folder changed. Folders it made are added to `made`.
bool RetargetWorkDirectory(std::vector<std::string>* made = nullptr);
