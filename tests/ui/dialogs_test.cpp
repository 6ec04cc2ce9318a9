// Message boxes and file dialogs behind the test script.
#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "platform/vb_msgbox.h"
#include "strell_test.h"

namespace {

using Dialogs = StrellTest;

// Dialog calls are answered in two ways here. With a script set, answers come off a queue in the
// order they were given and each request is logged; with the script set to null a real Qt dialog
// opens, and a polling timer reads and closes it from inside its modal loop. The script and the
// work-folder callback are shared settings, so a test that changes them sets them back before it
// ends.
TEST_F(Dialogs, ScriptedAnswersAndTheLog) {
  Answer(vb::vbYes);
  Answer(vb::vbNo);
  EXPECT_EQ(vb::MsgBox("Erase the work folder?", vb::vbYesNo + vb::vbQuestion), vb::vbYes);
  // The scripted answer is returned as given, not matched to the buttons: this style has only OK,
  // yet the call returns vbNo.
  EXPECT_EQ(vb::MsgBox("Interal error Start-001.", vb::vbExclamation, "Message"), vb::vbNo);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].title, "Strell-DVD 1.04");  // no title: the program's
  // vbYesNo (4) plus vbQuestion (32); the 48 below is vbExclamation alone.
  EXPECT_EQ(Boxes()[0].style, 36);
  EXPECT_EQ(Boxes()[1].title, "Message");
  EXPECT_EQ(Boxes()[1].style, 48);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Erase the work folder?", "Interal error Start-001."}));
}

TEST_F(Dialogs, UnscriptedBoxCallsTheHookAndGetsTheCautiousAnswer) {
  vb::DialogScript own;
  std::vector<std::string> reported;
  own.onUnscripted = [&](const std::string& what) { reported.push_back(what); };
  vb::SetDialogScript(&own);
  struct Case { int style; int answer; };
  // The fallback is the answer that declines: Cancel although OK is the default button, then No,
  // and OK where there is nothing else.
  for (Case c : {Case{vb::vbOKOnly, vb::vbOK}, Case{vb::vbOKCancel + vb::vbExclamation, vb::vbCancel},
                 Case{vb::vbYesNo + vb::vbDefaultButton2, vb::vbNo}})
    EXPECT_EQ(vb::MsgBox("unexpected", c.style), c.answer) << c.style;
  EXPECT_EQ(vb::GetOpenFileNameA({}), std::nullopt);
  // own is a local, so the fixture's script must be back in place before it goes out of scope.
  vb::SetDialogScript(&script_);
  ASSERT_EQ(reported.size(), 4u);
  EXPECT_NE(reported[0].find("unexpected"), std::string::npos);
  EXPECT_EQ(own.log.size(), 3u);  // every box is logged, answered or not
  EXPECT_EQ(own.fileLog.size(), 1u);
}

void ShowUnscriptedBox() { vb::MsgBox("nobody answers this", vb::vbYesNo); }

TEST_F(Dialogs, TheFixtureFailsATestOnAnUnscriptedBox) {
  // The macro catches the failure it expects, so this test passes; it would fail if the box raised
  // none or more than one.
  EXPECT_NONFATAL_FAILURE(ShowUnscriptedBox(), "unscripted dialog: box \"nobody answers this\"");
}

TEST_F(Dialogs, FileDialogAnswersAreScriptedToo) {
  AnswerFile(std::string("C:\\User\\DVD_kel.vob"));
  AnswerFile(std::nullopt);
  vb::FileDialogRequest req;
  req.title = "Open VOB file";
  req.filter = "VOB files (*.vob)|*.vob";
  EXPECT_EQ(vb::GetOpenFileNameA(req), std::optional<std::string>("C:\\User\\DVD_kel.vob"));
  EXPECT_EQ(vb::GetSaveFileNameA(req), std::nullopt);
  ASSERT_EQ(script_.fileLog.size(), 2u);
  EXPECT_FALSE(script_.fileLog[0].save);
  EXPECT_TRUE(script_.fileLog[1].save);
  EXPECT_EQ(script_.fileLog[0].title, "Open VOB file");
}

// Without a script the box is a real one: its default button answers with the
// Windows code, its title and icon as asked.
TEST_F(Dialogs, RealBoxesAnswerWithWindowsCodes) {
  vb::SetDialogScript(nullptr);
  struct Case { int style; int answer; QMessageBox::Icon icon; int buttons; };
  // Unlike the unscripted fallback, OK/Cancel answers OK here: the first button is the default
  // unless vbDefaultButton2 moves it to the second.
  for (Case c : {Case{vb::vbOKOnly, vb::vbOK, QMessageBox::NoIcon, 1},
                 Case{vb::vbOKCancel + vb::vbCritical, vb::vbOK, QMessageBox::Critical, 2},
                 Case{vb::vbYesNo + vb::vbQuestion, vb::vbYes, QMessageBox::Question, 2},
                 Case{vb::vbYesNo + vb::vbExclamation + vb::vbDefaultButton2, vb::vbNo, QMessageBox::Warning, 2},
                 Case{vb::vbInformation, vb::vbOK, QMessageBox::Information, 1}}) {
    QString title;
    QMessageBox::Icon icon{};
    int buttons = 0;
    QTimer poll;  // until the box is up
    // MsgBox returns only once the box is closed, so the timer must be started before the call and
    // do its work in the box's own event loop.
    poll.start(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      title = box->windowTitle();
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      box->defaultButton()->click();
    });
    EXPECT_EQ(vb::MsgBox("Real box", c.style), c.answer) << c.style;
    EXPECT_EQ(title, "Strell-DVD 1.04");
    EXPECT_EQ(icon, c.icon) << c.style;
    EXPECT_EQ(buttons, c.buttons) << c.style;
  }
  vb::SetDialogScript(&script_);
}

// A name with markup in it, as a file or folder may be called, is shown as
// written, never as formatted text.
TEST_F(Dialogs, RealBoxesShowTheirTextAsWritten) {
  vb::SetDialogScript(nullptr);
  const QString text = "The DVD image file D:\\<b>Film</b>\\<img src=x>.dvi can not be opened!";
  QString shown;
  // Differs from the expected PlainText, so a label that was not found fails the check below.
  Qt::TextFormat format = Qt::AutoText;
  QTimer poll;
  poll.start(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
      shown = label->text();
      format = label->textFormat();
    }
    // Outside the label check: the box must close even when no label is found, or MsgBox would not
    // return.
    box->defaultButton()->click();
  });
  vb::MsgBox(text.toStdString(), vb::vbExclamation);
  vb::SetDialogScript(&script_);
  EXPECT_EQ(shown, text);
  EXPECT_EQ(format, Qt::PlainText);
}

// A file dialog whose folder is missing opens on the work folder's drive, else
// on C:, never in the folder the program happened to be started from.
TEST_F(Dialogs, FileDialogsOpenOnAFolderOfTheStation) {
  namespace fs = std::filesystem;
  const std::string d = Tmp() + "/d";
  fs::create_directories(d + "/Kept");
  fs::create_symlink(d, Home() + "/dosdevices/d:");
  std::string work;
  // Reads work at each call, so the loop can change it; it refers to a local, hence the reset to
  // nullptr at the end.
  vb::SetFileDialogWorkFolder([&] { return work; });
  struct Case { const char* kept; const char* work; std::string opens; };
  // D:\Jobs is not there either: just the drive of the work folder counts, so the second case
  // opens on the root of D:. Q: has no link in dosdevices and falls through to C:.
  const Case cases[] = {
      {"D:\\Kept\\", "", d + "/Kept"},
      {"D:\\Gone\\VIDEO_TS\\", "D:\\Jobs\\VIDEO_TS\\", d},
      {"D:\\Gone\\VIDEO_TS\\", "Q:\\Jobs\\VIDEO_TS\\", Home() + "/drive_c"},  // Q: is no drive
      {"", "", Home() + "/drive_c"},
      {"C:", "", Home() + "/drive_c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kept) + " / " + c.work);
    work = c.work;
    vb::FileDialogRequest req;
    req.initialDir = c.kept;
    // Compares the folders themselves, so a path through the d: link equals the plain one.
    EXPECT_TRUE(fs::equivalent(vb::FileDialogFolder(req), c.opens)) << vb::FileDialogFolder(req);
  }
  // The real dialog opens there.
  vb::SetDialogScript(nullptr);
  work = "D:\\Jobs\\VIDEO_TS\\";
  QString opened;
  QTimer poll;
  poll.start(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    opened = dialog->directory().absolutePath();
    dialog->reject();
  });
  vb::FileDialogRequest req;
  req.title = " Select your dvi file !";
  req.initialDir = "D:\\Gone\\";
  EXPECT_EQ(vb::GetOpenFileNameA(req), std::nullopt);
  vb::SetDialogScript(&script_);
  vb::SetFileDialogWorkFolder(nullptr);
  EXPECT_TRUE(fs::equivalent(opened.toStdString(), d)) << opened.toStdString();
}

}  // namespace
