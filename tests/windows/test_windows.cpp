// What an operator sees of the windows: every text fits its control in the
// program's font, fixed dialogs stay inside the screen and answer Esc, windows
// paint while a drop-mode run works inside the modal virtual-drive dialog, and
// the program says in one line when it has no display.
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/Logic_drives.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_stage.h"
#include "ifo/v_info.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "image/folder_intake.h"
#include "platform/vb_app.h"
#include "platform/vb_events.h"
#include "platform/win_dosdev.h"
#include "platform/win_paths.h"
#include "strell_test.h"
#include "test_vobsets.h"

namespace fs = std::filesystem;

namespace {

// Every control of `window` whose text is wider or taller than the room its
// control gives it, in the control's own font, or that its parent cuts off.
std::vector<std::string> ClippedTexts(QWidget* window) {
  std::vector<std::string> out;
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (!c->isVisibleTo(window)) continue;
    const QString name = c->objectName().isEmpty() ? c->metaObject()->className() : c->objectName();
    const QFontMetrics fm(c->font());
    auto check = [&](const QString& text, int need, int room) {
      if (need > room)
        out.push_back(vb::S(window->objectName() + "." + name + " \"" + text + "\" needs " +
                            QString::number(need) + " px, has " + QString::number(room)));
    };
    if (auto* l = qobject_cast<QLabel*>(c)) {
      if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull()) continue;
      const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
      check(l->text(), fm.horizontalAdvance(l->text()), room.width());
      check(l->text() + " (height)", fm.height(), room.height());
    } else if (auto* b = qobject_cast<QPushButton*>(c)) {
      check(b->text(), fm.horizontalAdvance(b->text()) + 6, b->width());
      check(b->text() + " (height)", fm.height() + 4, b->height());
    } else if (auto* k = qobject_cast<QCheckBox*>(c)) {
      check(k->text(), k->sizeHint().width(), k->width());
    } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
      check(g->title(), fm.horizontalAdvance(g->title()) + 8, g->width());
    }
    // A control lying past its parent's edge (the file list's designed 2 px to
    // the left is within the tolerance).
    if (QWidget* p = c->parentWidget(); p && !c->isWindow() &&
                                        !p->rect().adjusted(-2, -2, 2, 2).contains(c->geometry()))
      out.push_back(vb::S(window->objectName() + "." + name + " lies outside its parent"));
  }
  return out;
}

// Lines of a list that do not show whole: wider than its viewport, or only
// reachable through a horizontal scroll bar.
std::vector<std::string> ClippedLines(QListWidget* list) {
  std::vector<std::string> out;
  const QFontMetrics fm(list->font());
  const int room = list->viewport()->width();
  for (int i = 0; i < list->count(); ++i) {
    const QString t = list->item(i)->text();
    if (fm.horizontalAdvance(t) + 6 > room)
      out.push_back(vb::S(t) + " needs " + std::to_string(fm.horizontalAdvance(t) + 6) + " px, has " +
                    std::to_string(room));
  }
  if (list->horizontalScrollBar()->isVisible()) out.push_back("a horizontal scroll bar hides part of the lines");
  return out;
}

void Settle() {
  for (int i = 0; i < 5; ++i) vb::WaitWithEvents(10 * 1000);
}

std::string Join(const std::vector<std::string>& v) {
  std::ostringstream s;
  for (const auto& t : v) s << t << "\n";
  return s.str();
}

// A folder path of about `length` characters that ends in \VIDEO_TS\.
std::string LongVideoTsFolder(size_t length) {
  std::string p = "D:\\Customer archive";
  while (p.size() + 10 < length) p += "\\Wedding 2026 master reel";
  return p.substr(0, length - 10) + "\\VIDEO_TS\\";
}

}  // namespace

class Windows : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    ASSERT_TRUE(vb::UseStationFont()) << "the font package of scripts/deps.sh is missing";
    DVD_KEL_main().Load();
    DVD_KEL_main().Test_disk()->SetEnabled(false);
  }
};

// Each form filled with the longest text a control of it really shows.
TEST_F(Windows, EveryTextFitsItsControlInTheProgramsFont) {
  struct Form {
    const char* name;
    std::function<QWidget*()> fill;
  };
  const Form forms[] = {
      {"main window",
       [] {
         auto& m = DVD_KEL_main();
         for (vb::Label* l : {m.Label6(), m.Label7(), m.Label8(), m.Label9()}) l->SetCaption("Not completed");
         m.Label10()->SetCaption("Time remaining: 15  Min");
         m.Label14()->SetCaption("Disk C: Free Space: 4398046 MB");
         m.Label16()->SetCaption(" 99999999");
         m.Label18()->SetCaption(" 99999999");
         return m.Window();
       }},
      {"VOB information",
       [] {
         auto& v = V_info();
         v.Label14()->SetCaption("NTSC");
         v.Label15()->SetCaption("720 x 576");
         v.Label16()->SetCaption("16:9");
         v.Label17()->SetCaption("29.97");
         v.Label20()->SetCaption("Linear PCM");
         v.Label19()->SetCaption("4:2:0");
         return v.Window();
       }},
      {"image window",
       [this] {
         Answer(vb::vbOK);  // its load finds no folder yet
         auto& w = Main_Menu();
         w.List1()->clear();
         const std::pair<const char*, int64_t> files[] = {
             {"VIDEO_TS.IFO", 98304},      {"VIDEO_TS.BUP", 98304},      {"VTS_01_0.IFO", 1000000},
             {"VTS_01_0.BUP", 1000000},    {"VTS_01_0.VOB", 99999999},   {"VIDEO_TS.VOB", 99999999},
             {"VTS_01_1.VOB", 4294967294}, {"VTS_01_2.VOB", 1073739776}, {"VTS_01_3.VOB", 1073739776}};
         int slot = 1, pos = 0;
         for (const auto& [file, size] : files) w.SetListLine(pos++, image::IntakeListLine(slot++, file, size));
         w.StatusBar1()->SetSimpleText(" It is empty in your box, Please put your files into the box!");
         return w.Window();
       }},
      {"virtual drive",
       [] {
         auto& d = Logic_drives();
         std::string all = " ";
         for (char c = 'A'; c <= 'Z'; ++c) all += std::string(1, c) + " , ";
         d.StatusBar1()->SetSimpleText(all);
         d.StatusBar2()->SetSimpleText(LongVideoTsFolder(250));
         d.Text1()->SetText("K");
         return d.Window();
       }},
      {"browse", [] { return DIR_path_1().Window(); }},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    QWidget* w = f.fill();
    w->show();
    Settle();
    EXPECT_EQ(ClippedTexts(w), std::vector<std::string>{}) << Join(ClippedTexts(w));
    if (auto* list = w->findChild<QListWidget*>("List1")) {
      EXPECT_EQ(ClippedLines(list), std::vector<std::string>{}) << Join(ClippedLines(list));
    }
    w->hide();
  }
}

TEST_F(Windows, FixedDialogsStayFixedInsideTheScreenAndAnswerEsc) {
  const QRect screen(0, 0, 1280, 1024);
  const std::string folder = LongVideoTsFolder(250);
  IFO_main().Combo2()->SetText(folder);
  DVD_KEL_main().Show();

  struct Dialog {
    const char* name;
    vb::Form* form;
    std::function<void()> fillLong;    // texts that would widen a growing window
    std::function<void()> afterEsc;    // what its way out leaves
  };
  const Dialog dialogs[] = {
      {"virtual drive", &Logic_drives(),
       [&] {
         // The mapping folder is shown cut in the middle, and whole as its tooltip.
         const std::string longer = folder + "VIDEO_TS\\";
         Logic_drives().StatusBar2()->SetSimpleText(longer);
         auto* label = Logic_drives().StatusBar2()->findChild<QLabel*>("StatusBar2_simple");
         ASSERT_NE(label, nullptr);
         EXPECT_EQ(Logic_drives().StatusBar2()->SimpleText(), longer);
         EXPECT_EQ(vb::S(label->toolTip()), longer);
         EXPECT_TRUE(label->text().startsWith("D:\\Customer archive\\Wedding")) << vb::S(label->text());
         EXPECT_TRUE(label->text().endsWith("\\VIDEO_TS\\VIDEO_TS\\")) << vb::S(label->text());
         EXPECT_NE(label->text().indexOf(QChar(0x2026)), -1) << vb::S(label->text());
       },
       [] { EXPECT_EQ(IFO_main().Virtual_drive_text2_keeper, "K"); }},
      {"browse", &DIR_path_1(), [] {}, [] {}},
      {"VOB information", &V_info(), [] { V_info().Label20()->SetCaption("Linear PCM"); },
       [] { EXPECT_EQ(IFO_main().Info_keeper6, "Linear PCM"); }},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    d.form->Show(false);
    QWidget* w = d.form->Window();
    Settle();
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a fixed border";
    const QSize size = w->size();
    d.fillLong();
    Settle();
    EXPECT_EQ(w->size(), size);
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().width() << " x " << w->frameGeometry().height();
    // Opened centred over the main window.
    const QPoint over = DVD_KEL_main().Window()->frameGeometry().center() - w->frameGeometry().center();
    EXPECT_LE(over.manhattanLength(), 6);
    for (QPushButton* b : w->findChildren<QPushButton*>())
      EXPECT_TRUE(w->rect().contains(b->geometry().translated(b->parentWidget()->mapTo(w, QPoint())))) << vb::S(b->text());
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w, 1000);  // offscreen may never activate; the key goes to w anyway
    QTest::keyClick(w, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(d.form->IsLoaded()) << "Esc is its way out";
    d.afterEsc();
  }
  // The image window is centred on the screen.
  Answer(vb::vbOK);
  Main_Menu().Show();
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((Main_Menu().Window()->frameGeometry().center() - area.center()).manhattanLength(), 6);
}

TEST_F(Windows, BrowseOpensOnTheProgramFolderAndKeepsItsDriveWhenOneIsNotReady) {
  fs::create_directories(Tmp() + "/gone");
  ASSERT_EQ(win::DefineDosDeviceA(0, "R:", Win(Tmp() + "/gone").c_str()), 1);
  auto& b = DIR_path_1();
  b.Load();
  EXPECT_EQ(b.DirPath(), win::AppPath());
  EXPECT_EQ(b.Drive1()->Text(), win::AppPath().substr(0, 2));
  EXPECT_FALSE(b.Drive1()->isEditable()) << "a list of drives, not free text";
  const std::string before = b.DirPath();
  fs::remove(Tmp() + "/gone");
  const int r = b.Drive1()->findText("R:");
  ASSERT_GE(r, 0);
  Answer(vb::vbOK);
  b.Drive1()->setCurrentIndex(r);
  emit b.Drive1()->activated(r);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Drive is not ready, please check your drive!!!"});
  EXPECT_EQ(b.Drive1()->Text(), before.substr(0, 2));
  EXPECT_EQ(b.DirPath(), before);
  win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, "R:", "");
}

// The drop-mode run starts inside the modal virtual-drive dialog's event loop,
// which itself runs inside the menu's handler; the image window must still
// paint and the build's progress move while the build runs.
TEST_F(Windows, DropModeRunInsideTheModalDialogPaintsItsWindows) {
  TestVobSet set;
  set.cells = 20;
  set.secondsPerCell = 45;  // about 200 MB: a build of many event pumps
  auto made = MakeTestVobSet(Tmp() + "/in", set);
  vb::SetCommandLine(made.files.front());
  ResetDropModeForTests();
  const std::string image = Home() + "/drive_c/User/VIDEO_TS/DVD_kel.dvi";
  // The completion box comes only when the sweep had reached its end.
  script_.onUnscripted = [](const std::string& what) {
    if (what.find("DVD Image file has been created") == std::string::npos) ADD_FAILURE() << what;
  };

  // What the windows receive while the build runs.
  struct Watch : QObject {
    std::map<std::string, int> paints;   // by window
    std::set<int> barValues;             // the progress bar's values as events arrive
    std::string imageAbove;              // the window the image window is stacked above
    bool eventFilter(QObject* o, QEvent* e) override {
      if (!ImageBuildRunning()) return false;
      if (e->type() == QEvent::Paint)
        if (auto* w = qobject_cast<QWidget*>(o)) {
          ++paints[vb::S(w->window()->objectName())];
          QWindow* above = w->window()->windowHandle() ? w->window()->windowHandle()->transientParent() : nullptr;
          if (w->window()->objectName() == "Main_Menu" && above) imageAbove = vb::S(above->objectName());
        }
      barValues.insert(DVD_KEL_main().ProgressBar1()->Value());
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  // Closes the dialog once the image is there and its window has gone.
  QTimer exitWhenBuilt;
  int waited = 0;
  QObject::connect(&exitWhenBuilt, &QTimer::timeout, [&] {
    ++waited;
    bool built = fs::exists(image) && !ImageBuildRunning() && !Main_Menu().IsLoaded();
    if ((built || waited > 3000) && Logic_drives().Visible()) Logic_drives().Exit_Click();
  });
  exitWhenBuilt.start(20);
  DVD_KEL_main().Show();
  DVD_KEL_main().Virtual_drive_show_Click();  // returns when the dialog is closed
  qApp->removeEventFilter(&watch);
  vb::SetCommandLine("");

  ASSERT_TRUE(fs::exists(image));
  EXPECT_GT(watch.paints["Main_Menu"], 0) << "the image window never painted during the build";
  EXPECT_GT(watch.paints["DVD_KEL_main"], 0) << "the main window never painted during the build";
  EXPECT_EQ(watch.imageAbove, "Logic_drivesWindow") << "the image window must not open beneath the modal dialog";
  EXPECT_GE(watch.barValues.size(), 3u) << "the progress stood still while the build ran";
  EXPECT_EQ(Logic_drives().IsLoaded(), false);
  // The dialog was told the new folder, and no estimate stays behind.
  EXPECT_EQ(DVD_KEL_main().Label10()->Caption(), " ");
}

// Started without a display, the program says so in one line and ends.
TEST_F(Windows, WithoutADisplayTheProgramSaysHowToRunUnattended) {
  const std::string exe = BinDir() + "/strell-dvd";
  const std::string env = "env -u WAYLAND_DISPLAY STRELL_HOME=" + Tmp() + "/home2 ";
  for (const std::string& display : {std::string("env -u DISPLAY -u QT_QPA_PLATFORM "),
                                     std::string("env QT_QPA_PLATFORM=xcb DISPLAY=:987 ")}) {
    SCOPED_TRACE(display);
    std::string out;
    int rc = RunCommand(env + display + exe, &out);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << out;
  }
}

