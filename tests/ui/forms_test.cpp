// The form runtime: one instance, members that outlive unload, implicit hidden
// load, refused unload, failed load, modal show, a dialog's keys, the place
// beside the owner, and no request the platform cannot serve.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"
#include "strell_test.h"

namespace {

// Small forms exercise the form runtime: one counts its loads and unloads and can refuse or fail
// them, one records which buttons were pressed, and one takes its size and place from the test.
// The form objects are shared between tests and outlive their windows, which loading builds and
// unloading destroys, so a test has to reset or unload what it changed. Actions arrive as in a
// running program: through key events, the close box, or timers that fire inside a modal show or a
// wait.
class ProbeForm : public vb::Form {
public:
  ProbeForm() : vb::Form("ProbeForm") {}
  int kept = 0;            // a public member: plain data
  int loads = 0, unloads = 0;
  bool refuseUnload = false;
  bool failLoad = false;
  // The load must come before the read: Build sets Label1_ and nothing here clears it on unload,
  // so reading it directly after an unload would give the old label's address.
  vb::Label* Label1() { EnsureLoaded(); return Label1_; }

protected:
  void Build(QWidget* w) override { Label1_ = new vb::Label("Label1", "design", w); }
  void OnLoad() override {
    // Counted before the throw, so a failed load counts too.
    ++loads;
    if (failLoad) throw std::runtime_error("load failed");
  }
  bool QueryUnload() override { return !refuseUnload; }
  void OnUnload() override { ++unloads; }

private:
  vb::Label* Label1_{};
};

ProbeForm& Probe() { return vb::Instance<ProbeForm>(); }

// A page as the start-up pages are: a text, a list, "Back", the default
// "Next" and "Exit", its cancel button; a tool window.
class KeysForm : public vb::Form {
public:
  KeysForm() : vb::Form("KeysForm") {}
  std::vector<std::string> pressed;
  // Plain pointers that load nothing by themselves: they are set in Build, so a test must call
  // Load() or Show() before using them, and read them again after a reload.
  vb::TextBox* Text1{};
  QListWidget* List1{};
  vb::CommandButton *Back{}, *Next{}, *Exit{};

protected:
  void Build(QWidget* w) override {
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    w->setFixedSize(300, 200);
    Text1 = new vb::TextBox("Text1", w);
    Text1->setGeometry(10, 10, 200, 24);
    List1 = new QListWidget(w);
    List1->addItem("entry");
    List1->setGeometry(10, 40, 200, 80);
    Back = new vb::CommandButton("Back", "Back", w);
    Next = new vb::CommandButton("Next", "Next", w);
    Exit = new vb::CommandButton("Exit", "Exit", w);
    int x = 10;
    for (vb::CommandButton* b : {Back, Next, Exit}) {
      b->setGeometry(x, 150, 80, 28);
      x += 90;
      // With w as the context object the connection ends with the window, and a reload connects
      // just the new buttons. b is captured by value because it changes with each turn of the
      // loop.
      QObject::connect(b, &QPushButton::clicked, w, [this, b] { pressed.push_back(b->Caption()); });
    }
    Next->setDefault(true);
    SetCancelButton(Exit);
  }
};
KeysForm& Keys() { return vb::Instance<KeysForm>(); }

class SizedForm : public vb::Form {
public:
  explicit SizedForm(const char* name) : vb::Form(name) {}
  // Read in Build, so a new size takes effect at the next load, not on a window already built.
  QSize size{100, 100};
  void Place(StartUp p) { SetStartUpPosition(p); }

protected:
  void Build(QWidget* w) override { w->setFixedSize(size); }
};
SizedForm& Owner() {
  // Two objects of one class are needed, which the one instance per class of vb::Instance could
  // not give. They are not deleted, so pointers to them stay valid.
  static SizedForm* f = new SizedForm("OwnerForm");
  return *f;
}
SizedForm& Beside() {
  static SizedForm* f = new SizedForm("BesideForm");
  return *f;
}

// Presses `key` in the widget as the keyboard would, letting it pass up to the
// window when the widget does not use it.
void Press(QWidget* w, Qt::Key key, bool autoRepeat = false) {
  // autoRepeat marks the press as coming from a held key. sendEvent delivers at once, so the
  // effect can be checked on return.
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(w, &e);
}

class FormRuntime : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    Probe().refuseUnload = false;
    Probe().failLoad = false;
    // Zeroed after the base SetUp, so loads or unloads that it may cause are not counted. kept is
    // not reset.
    Probe().loads = Probe().unloads = 0;
  }
};

TEST_F(FormRuntime, MembersSurviveUnloadAndControlsComeBackFromDesign) {
  EXPECT_EQ(&Probe(), &vb::Instance<ProbeForm>());
  Probe().kept = 42;  // members alone do not load the form
  EXPECT_FALSE(Probe().IsLoaded());

  Probe().Label1()->SetCaption("changed");
  ASSERT_TRUE(Probe().Unload());
  EXPECT_FALSE(Probe().IsLoaded());
  EXPECT_EQ(Probe().unloads, 1);
  EXPECT_EQ(Probe().kept, 42);

  EXPECT_EQ(Probe().Label1()->Caption(), "design");  // a reload builds the controls anew
  // One load from setting the caption, one from reading it after the unload.
  EXPECT_EQ(Probe().loads, 2);
  EXPECT_EQ(Probe().kept, 42);
}

TEST_F(FormRuntime, TouchingAControlLoadsHiddenOnce) {
  Probe().Label1();
  Probe().Label1();
  EXPECT_TRUE(Probe().IsLoaded());
  EXPECT_FALSE(Probe().Visible());
  EXPECT_EQ(Probe().loads, 1);
  EXPECT_EQ(Probe().Window()->objectName(), "ProbeForm");
  EXPECT_EQ(Probe().Label1()->objectName(), "Label1");
  Probe().Show();
  EXPECT_TRUE(Probe().Visible());
  EXPECT_EQ(Probe().loads, 1);
}

TEST_F(FormRuntime, RefusedUnloadKeepsTheForm) {
  Probe().Load();
  Probe().refuseUnload = true;
  EXPECT_FALSE(Probe().Unload());
  EXPECT_TRUE(Probe().IsLoaded());
  EXPECT_EQ(Probe().unloads, 0);
  Probe().refuseUnload = false;
  EXPECT_TRUE(Probe().Unload());
  EXPECT_TRUE(Probe().Unload());  // unloading an unloaded form is fine
  // Unload returned true twice, but neither the refused call nor the one on an unloaded form runs
  // OnUnload.
  EXPECT_EQ(Probe().unloads, 1);
}

TEST_F(FormRuntime, FailedLoadReachesTheCallerAndLeavesItUnloaded) {
  Probe().failLoad = true;
  EXPECT_THROW(Probe().Label1(), std::runtime_error);
  EXPECT_FALSE(Probe().IsLoaded());
  Probe().failLoad = false;
  // A failed load leaves nothing that blocks the next one: the same call now builds the form.
  EXPECT_EQ(Probe().Label1()->Caption(), "design");
}

TEST_F(FormRuntime, ModalShowReturnsWhenHiddenOrUnloaded) {
  for (bool unload : {false, true}) {
    bool ranInside = false;
    // Show(true) blocks until the form is hidden or unloaded, so the way out must be queued first
    // and run in its event loop. Seeing the form visible there proves that the show was still on.
    QTimer::singleShot(5, [&] {
      ranInside = Probe().Visible();
      if (unload) Probe().Unload();
      else Probe().Hide();
    });
    Probe().Show(true);
    EXPECT_TRUE(ranInside);
    EXPECT_FALSE(Probe().Visible());
    EXPECT_EQ(Probe().IsLoaded(), !unload);
  }
}

TEST_F(FormRuntime, CloseFromCaptionBarUnloadsUnlessRefused) {
  Probe().Show();
  Probe().refuseUnload = true;
  Probe().Window()->close();
  EXPECT_TRUE(Probe().IsLoaded());
  Probe().refuseUnload = false;
  Probe().Window()->close();
  EXPECT_FALSE(Probe().IsLoaded());
}

TEST_F(FormRuntime, UnloadStopsTheFormsTimers) {
  int ticks = 0;
  vb::Timer* t = nullptr;
  Probe().Load();
  // The window is the timer's parent, so unloading the form destroys the timer with it. t must not
  // be used after that.
  t = new vb::Timer(10, true, Probe().Window());
  t->OnTick = [&] { ++ticks; };
  Probe().Unload();
  vb::WaitWithEvents(200);
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(Probe().IsLoaded());  // no tick reloaded it either
}

TEST_F(FormRuntime, KeysAndTheCloseBoxActAsInADialog) {
  struct Case {
    const char* what;
    std::function<void(KeysForm&)> act;
    std::vector<std::string> pressed;
  };
  const Case cases[] = {
      {"Enter in the text presses the default", [](KeysForm& f) { Press(f.Text1, Qt::Key_Return); }, {"Next"}},
      {"keypad Enter too", [](KeysForm& f) { Press(f.Text1, Qt::Key_Enter); }, {"Next"}},
      {"Enter on a button presses that one",
       [](KeysForm& f) {
         f.Back->setFocus();
         Press(f.Back, Qt::Key_Return);
       },
       {"Back"}},
      {"Enter in a list opens its entry only",
       [](KeysForm& f) {
         f.List1->setFocus();
         // The list needs a current entry for Enter to act on; the key must stop at the list and
         // not reach Next.
         f.List1->setCurrentRow(0);
         Press(f.List1, Qt::Key_Return);
       },
       {}},
      {"a held Enter presses once", [](KeysForm& f) { Press(f.Text1, Qt::Key_Return, true); }, {}},
      {"Enter with the default disabled presses nothing",
       [](KeysForm& f) {
         f.Next->setEnabled(false);
         Press(f.Text1, Qt::Key_Return);
       },
       {}},
      {"Esc presses the cancel button", [](KeysForm& f) { QTest::keyClick(f.Text1, Qt::Key_Escape); }, {"Exit"}},
      {"the close box presses the cancel button", [](KeysForm& f) { f.Window()->close(); }, {"Exit"}},
      {"the close box while the cancel button is disabled does nothing",
       [](KeysForm& f) {
         // Both ways out lead to Exit, so with it disabled neither presses anything and the form
         // stays loaded.
         f.Exit->setEnabled(false);
         f.Window()->close();
         QTest::keyClick(f.Text1, Qt::Key_Escape);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // pressed outlives the unload, so it is cleared by hand; the enabled states a case changed
    // come back from Build.
    Keys().pressed.clear();
    Keys().Show();
    Keys().Window()->activateWindow();
    (void)QTest::qWaitForWindowActive(Keys().Window(), 1000);
    // The window's own focusWidget() is set even if the window has not become active, which the
    // wait above does not insist on.
    EXPECT_EQ(Keys().Window()->focusWidget(), Keys().Text1) << "the first control has the focus";
    c.act(Keys());
    EXPECT_EQ(Keys().pressed, c.pressed);
    EXPECT_TRUE(Keys().IsLoaded()) << "the buttons here unload nothing";
    Keys().Unload();
  }
}

TEST_F(FormRuntime, FirstFocusPassesOverButtonsOtherThanTheDefault) {
  // Loaded first, since the controls must exist to be disabled before Show picks the focus. Back
  // was created before Next but is passed over.
  Keys().Load();
  Keys().Text1->setEnabled(false);
  Keys().List1->setEnabled(false);
  Keys().Show();
  EXPECT_EQ(Keys().Window()->focusWidget(), Keys().Next);
  Keys().Unload();
}

TEST_F(FormRuntime, BesideTheOwnerOrOverItsLowerPart) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* what;
    QSize owner, beside;
    bool overlaps;
  };
  // Widths of 1/3 and 1/4 take 7/12 of the screen and fit side by side; 3/4 and 1/2 take 5/4 and
  // must overlap. In the second case the owner is 1/2 high, so its lower two thirds are 1/3 of the
  // screen, just the height of the other form.
  const Case cases[] = {
      {"room beside it", {area.width() / 3, area.height() / 3}, {area.width() / 4, area.height() / 4}, false},
      {"no room beside it", {area.width() * 3 / 4, area.height() / 2}, {area.width() / 2, area.height() / 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owner().size = c.owner;
    Beside().size = c.beside;
    Beside().Place(vb::Form::StartUp::BesideOwner);
    vb::Form::SetOwnerForm(&Owner());
    Owner().Show();
    Beside().Show();
    const QRect owner = Owner().Window()->frameGeometry(), beside = Beside().Window()->frameGeometry();
    EXPECT_TRUE(area.contains(beside));
    EXPECT_EQ(owner.intersects(beside), c.overlaps);
    // Its top third (menus and buttons) stays free either way.
    EXPECT_FALSE(beside.intersects(QRect(owner.topLeft(), QSize(owner.width(), owner.height() / 3))));
    // Both are unloaded so that the next case builds them with its own sizes.
    Beside().Unload();
    Owner().Unload();
  }
  // The owner is set for the class, not for one form, and would otherwise carry over into later
  // tests.
  vb::Form::SetOwnerForm(nullptr);
}

// The offscreen platform has no stacking: showing windows (tool windows, which
// the toolkit raises, among them) must not ask it to raise one.
TEST_F(FormRuntime, ShowingAsksThePlatformNothingItCannotDo) {
  // Static because the message handler is a plain function pointer and its lambda can capture
  // nothing; for the same reason it is cleared before use.
  static QStringList warnings;
  warnings.clear();
  QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    warnings << m;
  });
  Keys().Show();
  Probe().Show();
  Keys().Unload();
  Keys().Show(false);
  // The earlier handler goes back before the final unloads, so the check covers the shows and the
  // one unload between them.
  qInstallMessageHandler(before);
  Keys().Unload();
  Probe().Unload();
  EXPECT_TRUE(warnings.isEmpty()) << vb::S(warnings.join("\n"));
}

}  // namespace
