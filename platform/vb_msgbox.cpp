/*
 * Shows message boxes and file dialogs, or answers them from an installed script without opening a
 * window. MsgBox hands over to MsgBoxWithHelp, which takes one of three ways: the script, the
 * cautious answer once termination is requested, or a real Qt box. Both file dialog calls share
 * FileDialog, which also asks the script first, and otherwise turns folder and filter into Qt's
 * form and the chosen path back into a Windows path. Title, script, help handler and work folder
 * hook are process-wide, so a change applies to the boxes and dialogs that follow it.
 */
#include "platform/vb_msgbox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QStringList>
#include <cstdio>

#include "platform/vb_app.h"
#include "platform/vb_controls.h"
#include "platform/win_paths.h"

namespace vb {
namespace {

std::string& TitleRef() {
  static std::string title;
  return title;
}
// Null means real dialogs. The script is borrowed, so whoever installs it keeps it alive until it
// is replaced or reset to null.
DialogScript* g_script = nullptr;
std::function<void(const std::string&)> g_help;
// Set by a static initializer of the program: kept in a function so it is
// there whatever the order of initialization.
std::function<std::string()>& WorkFolderHook() {
  static std::function<std::string()> hook;
  return hook;
}

// Gives nullopt for an empty path, one with no host translation, or one that is not an existing
// folder, so callers can try one candidate after another.
std::optional<std::string> HostFolder(const std::string& winPath) {
  if (winPath.empty()) return std::nullopt;
  std::optional<std::string> h = win::TryToHost(winPath);
  if (!h || !QFileInfo(QString::fromStdString(*h)).isDir()) return std::nullopt;
  return h;
}

// The answer of a box that nobody answers: the most cautious button.
int CautiousAnswer(int style) {
  // The low three bits hold the button set. Style 292 (4 + 32 + 256) masks to 4, a Yes/No box, and
  // so answers No.
  switch (style & 7) {
    case vbOKCancel: return vbCancel;
    case vbYesNo: return vbNo;
    default: return vbOK;
  }
}

std::string Describe(const std::string& text, int style, const std::string& title) {
  return "box \"" + text + "\" (style " + std::to_string(style) + ", title \"" + title + "\")";
}

int RealMsgBox(const std::string& text, int style, const std::string& title, const std::string& help = {}) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(Q(title));
  // No box of the station means markup: a file or folder name with a tag in
  // it is shown as it is written.
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(text));
  // The icon is a value within the mask, not a set of flags: 48 is 16 + 32, so testing single bits
  // would mistake an exclamation for a critical box.
  switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  QAbstractButton *first = nullptr, *second = nullptr;
  int firstCode = vbOK, secondCode = vbCancel;
  switch (style & 7) {
    case vbOKCancel:
      first = box.addButton(QMessageBox::Ok);
      second = box.addButton(QMessageBox::Cancel);
      box.setEscapeButton(second);
      break;
    case vbYesNo:
      first = box.addButton(QMessageBox::Yes);
      second = box.addButton(QMessageBox::No);
      firstCode = vbYes;
      secondCode = vbNo;
      break;
    default:
      first = box.addButton(QMessageBox::Ok);
      // With a Help button added, OK is no longer the single button, so Esc and the close box are
      // tied to it explicitly.
      box.setEscapeButton(first);
      break;
  }
  // The second-button style counts only when the box has a second button; a plain OK box keeps OK
  // as default.
  box.setDefaultButton(static_cast<QPushButton*>((style & vbDefaultButton2) && second ? second : first));
  QAbstractButton* helpButton = help.empty() ? nullptr : box.addButton(QMessageBox::Help);
  // Help and F1 open the topic and leave the question up.
  if (helpButton)
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F1), &box), &QShortcut::activated, &box, [help] {
      if (g_help) g_help(help);
    });
  // Pressing any button ends exec(), Help included, so the box is run again until something other
  // than Help closes it. F1 goes through the shortcut and does not end exec().
  for (;;) {
    box.exec();
    if (!helpButton || box.clickedButton() != helpButton) break;
    if (g_help) g_help(help);
  }
  if (second && box.clickedButton() == second) return secondCode;
  if (box.clickedButton() == first) return firstCode;
  // Reached when the box closed without either answer button: the second, more cautious code is
  // given if there is one.
  return second ? secondCode : firstCode;
}

// "Description (pattern)|pattern|..." to Qt's "Description (p1 p2);;...".
QString QtFilter(const std::string& filter) {
  // Takes the parts in pairs and drops an unpaired last one. The pattern part decides what is
  // matched: "Images (*.bmp)|*.bmp;*.jpg" becomes "Images (*.bmp *.jpg)", the bracketed text being
  // rebuilt from it. An empty filter gives an empty result.
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QString desc = parts[i];
    if (!desc.contains('(')) desc += " (" + patterns + ")";
    else desc = desc.left(desc.indexOf('(')) + "(" + patterns + ")";
    out << desc;
  }
  return out.join(";;");
}

std::optional<std::string> FileDialog(const FileDialogRequest& req, bool save) {
  if (g_script) {
    FileDialogRequest logged = req;
    // The log records which call was made, whatever the request's own save field says.
    logged.save = save;
    g_script->fileLog.push_back(logged);
    // Stays nullopt, the same as Cancel, when no scripted answer is left.
    std::optional<std::string> a;
    if (g_script->fileAnswers.empty()) {
      if (g_script->onUnscripted)
        g_script->onUnscripted(std::string(save ? "save" : "open") + " dialog \"" + req.title + "\"");
    } else {
      a = g_script->fileAnswers.front();
      g_script->fileAnswers.pop_front();
    }
    if (g_script->onFileAnswered) g_script->onFileAnswered(logged, a);
    return a;
  }
  // A missing folder would open the dialog wherever the process was started.
  QString dir = QString::fromStdString(FileDialogFolder(req));
  // Qt takes folder and suggested file name as one path, so the name is appended to the folder.
  if (!req.defaultName.empty()) dir = (dir.isEmpty() ? QString() : dir + "/") + Q(req.defaultName);
  QString title = Q(req.title.empty() ? std::string(save ? "Save As" : "Open") : req.title);
  QString chosen = save ? QFileDialog::getSaveFileName(req.owner, title, dir, QtFilter(req.filter))
                        : QFileDialog::getOpenFileName(req.owner, title, dir, QtFilter(req.filter));
  if (chosen.isEmpty()) return std::nullopt;
  return win::FromHost(chosen.toStdString());
}

}  // namespace

void SetFileDialogWorkFolder(std::function<std::string()> workFolder) { WorkFolderHook() = std::move(workFolder); }

// Tries the requested folder, then the root of the work folder's drive, then C:\, and takes the
// first that exists on the host. The program's own host folder is the last resort and is returned
// without a check.
std::string FileDialogFolder(const FileDialogRequest& req) {
  if (auto h = HostFolder(req.initialDir)) return *h;
  // The hook is asked at each call, so a changed work folder is followed. An unset hook is skipped
  // because calling an empty std::function throws.
  const std::string work = WorkFolderHook() ? WorkFolderHook()() : std::string();
  // Only a path with a drive letter has a root to try: "D:\jobs\a" gives "D:\". A shorter or
  // network path goes straight on to C:\.
  if (work.size() >= 2 && work[1] == ':')
    if (auto h = HostFolder(work.substr(0, 2) + "\\")) return *h;
  if (auto h = HostFolder("C:\\")) return *h;
  return win::AppHostPath();
}

void SetAppTitle(const std::string& title) { TitleRef() = title; }
const std::string& AppTitle() { return TitleRef(); }

int MsgBox(const std::string& text, int style, const std::string& title) {
  return MsgBoxWithHelp(text, style, title, {});
}

void SetHelpHandler(std::function<void(const std::string& topic)> handler) { g_help = std::move(handler); }

int MsgBoxWithHelp(const std::string& text, int style, const std::string& title, const std::string& help) {
  const std::string shown = title.empty() ? AppTitle() : title;
  if (g_script) {
    // Logged with the title as shown, before an answer is picked, so an unscripted box is in the
    // log too.
    g_script->log.push_back({text, style, shown, help});
    int a = CautiousAnswer(style);
    if (g_script->answers.empty()) {
      if (g_script->onUnscripted) g_script->onUnscripted(Describe(text, style, shown));
    } else {
      a = g_script->answers.front();
      g_script->answers.pop_front();
    }
    if (g_script->onBoxAnswered) g_script->onBoxAnswered(g_script->log.back(), a);
    return a;
  }
  // The station is ending: nobody is there to answer.
  if (TerminationRequested()) {
    std::fprintf(stderr, "dialog: %s\n", Describe(text, style, shown).c_str());
    return CautiousAnswer(style);
  }
  return RealMsgBox(text, style, shown, help);
}

std::optional<std::string> GetOpenFileNameA(const FileDialogRequest& req) {
  // An installed script still answers after termination is requested; only a real dialog is
  // withheld, and that reads as Cancel.
  if (!g_script && TerminationRequested()) return std::nullopt;
  return FileDialog(req, false);
}
std::optional<std::string> GetSaveFileNameA(const FileDialogRequest& req) {
  if (!g_script && TerminationRequested()) return std::nullopt;
  return FileDialog(req, true);
}

void SetDialogScript(DialogScript* script) { g_script = script; }
DialogScript* CurrentDialogScript() { return g_script; }

}  // namespace vb
