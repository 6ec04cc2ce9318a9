// Message boxes and common dialogs behind one interface.
//
// Answers are the Windows codes (1 OK, 2 Cancel, 6 Yes, 7 No). Styles: buttons
// 0 OK, 1 OK/Cancel, 4 Yes/No; icons 16 critical, 32 question, 48 warning,
// 64 information; 256 second button default. A box with no title shows the
// program's title.
//
// Tests install a script: each box pops the next scripted answer and is logged
// (text, style, title); a box shown with no answer left fails the test.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vb {

enum MsgBoxAnswer : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };
enum MsgBoxStyle : int {
  vbOKOnly = 0, vbOKCancel = 1, vbYesNo = 4, vbCritical = 16, vbQuestion = 32, vbExclamation = 48,
  vbInformation = 64, vbDefaultButton2 = 256,
};

// The program's title, used by boxes without a title of their own.
void SetAppTitle(const std::string& title);
const std::string& AppTitle();

int MsgBox(const std::string& text, int style = vbOKOnly, const std::string& title = {});
// A box that offers help: its Help button and F1 open `helpTopic` through the
// help handler, and the box stays until it is answered.
int MsgBoxWithHelp(const std::string& text, int style, const std::string& title, const std::string& helpTopic);
// Who opens a help topic (the program's help window).
void SetHelpHandler(std::function<void(const std::string& topic)> handler);

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string filter;       // "Description (pattern)|pattern"
  std::string initialDir;   // Windows path
  std::string defaultName;
  QWidget* owner = nullptr;
};
// Where the dialogs open when the folder a request names is missing or not
// given: the root of the work folder's drive, which `workFolder` tells, else
// C:\ (the program folder's drive).
void SetFileDialogWorkFolder(std::function<std::string()> workFolder);
// The host folder a dialog for `req` opens in.
std::string FileDialogFolder(const FileDialogRequest& req);
// Returns the chosen Windows path, nullopt on Cancel.
std::optional<std::string> GetOpenFileNameA(const FileDialogRequest& req);
std::optional<std::string> GetSaveFileNameA(const FileDialogRequest& req);

// --- Test script -------------------------------------------------------------
struct ShownBox {
  std::string text;
  int style = 0;
  std::string title;   // as shown (the program's title when none was given)
  std::string help;    // the help topic it offers, if any
};
struct DialogScript {
  std::deque<int> answers;                              // message box answers
  std::deque<std::optional<std::string>> fileAnswers;  // file dialog answers
  std::vector<ShownBox> log;                            // every box shown
  std::vector<FileDialogRequest> fileLog;
  // Called when a box or dialog has no scripted answer (tests make it fail).
  std::function<void(const std::string& what)> onUnscripted;
  // Called for every box and file dialog with the answer it gets.
  std::function<void(const ShownBox& box, int answer)> onBoxAnswered;
  std::function<void(const FileDialogRequest& req, const std::optional<std::string>& answer)> onFileAnswered;
};
// Installs a script (nullptr: real dialogs again). The script is not owned.
void SetDialogScript(DialogScript* script);
DialogScript* CurrentDialogScript();

}  // namespace vb
