#include "platform/vb_forms.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QCoreApplication>
#include <QWindow>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QEventLoop>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "platform/vb_app.h"
#include "platform/vb_events.h"

namespace vb {

// The top-level widget of a form: routes the caption bar's close to the form.
class FormWindow : public QWidget {
public:
  explicit FormWindow(Form* f) : QWidget(nullptr, Qt::Window), form_(f) {}

protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    form_->OnCloseRequested();
  }

private:
  Form* form_;
};

// A form's window as a dialog: Enter that no control used (a control that
// takes Enter itself accepts it before it gets here) presses a button, and
// the focus shows from the moment the window is active.
class FormKeys : public QObject {
public:
  FormKeys(Form* f, QWidget* w) : QObject(w), form_(f) {}

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The toolkit shows the focus only after a key moved it; a window that
    // opens shows it at once, as a dialog does.
    if (e->type() == QEvent::WindowActivate && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (w->isWindow()) {
        w->setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* f = w->focusWidget()) f->update();
      }
      return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (k->modifiers() & ~(Qt::KeypadModifier)) return false;
    // A held key presses once: a repeat must not run through the pages.
    if (k->isAutoRepeat()) return true;
    return form_->PressDefaultButton();
  }

private:
  Form* form_;
};

namespace {
Form* g_owner = nullptr;

// The first control in tab order gets the focus, passing over buttons other
// than the default one, so Enter in a window just opened presses its default.
void GiveFirstFocus(QWidget* w) {
  if (w->focusWidget()) return;
  for (QWidget* c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
    if (c->window() != w || !c->isVisibleTo(w) || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus)) continue;
    if (auto* b = qobject_cast<QPushButton*>(c); b && !b->isDefault()) continue;
    c->setFocus(Qt::TabFocusReason);
    return;
  }
}

bool CannotStack() {
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// The toolkit raises a tool window whenever it is shown, and a platform
// without stacking complains on standard error each time: there it is a plain
// window (the kind only decides its decoration, which that platform has not).
void NoStackingWanted(QWidget* w) {
  if (!CannotStack() || w->windowType() != Qt::Tool) return;
  const QPoint at = w->pos();
  w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  w->setAttribute(Qt::WA_QuitOnClose, false);  // as a tool window: closing it never ends the program
  w->move(at);
}

std::vector<Form*>& AllForms() {
  static std::vector<Form*> forms;
  return forms;
}

// Destroys a form's widgets. Deferred, since the unload may run inside a
// handler of one of them; timers stop now so no tick reaches an unloaded form.
void DisposeWindow(QWidget* w) {
  for (auto* t : w->findChildren<Timer*>()) t->SetEnabled(false);
  w->hide();
  w->deleteLater();
}
}  // namespace

Form::Form(const char* name) : name_(name) { AllForms().push_back(this); }

Form::~Form() {
  if (g_owner == this) g_owner = nullptr;
  auto& all = AllForms();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  delete window_;
}

QWidget* Form::MakeWindow() { return new FormWindow(this); }

void Form::Load() {
  if (window_ || loading_) return;
  loading_ = true;
  window_ = MakeWindow();
  placed_ = false;
  window_->setObjectName(QString::fromLatin1(name_));
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->installEventFilter(new FormKeys(this, window_));
  try {
    Build(window_);
    NoStackingWanted(window_);
    OnLoad();
  } catch (...) {
    // A load that fails leaves the form unloaded; the error goes to the code
    // that caused the load.
    QWidget* w = window_;
    window_ = nullptr;
    loading_ = false;
    if (w) DisposeWindow(w);  // the load step may have unloaded it already
    throw;
  }
  loading_ = false;
}

bool Form::Unload() {
  if (!window_) return true;
  if (!QueryUnload()) return false;
  OnUnload();
  if (!window_) return true;  // the unload step unloaded it already
  QWidget* w = window_;
  window_ = nullptr;
  DisposeWindow(w);
  return true;
}

void Form::SetOwnerForm(Form* owner) { g_owner = owner; }

void Form::SetCancelButton(QAbstractButton* b) {
  cancel_ = b;
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
  esc->setContext(Qt::WindowShortcut);
  esc->setAutoRepeat(false);
  QObject::connect(esc, &QShortcut::activated, b, [b] {
    if (b->isEnabled()) b->click();
  });
}

void Form::OnCloseRequested() {
  if (!cancel_) {
    Unload();
    return;
  }
  if (cancel_->isEnabled()) cancel_->click();
}

// The focused button when one has the focus, else the default button. A list
// uses Enter to open its entry, so Enter there presses nothing.
bool Form::PressDefaultButton() {
  if (!window_) return false;
  QWidget* focus = window_->focusWidget();
  if (qobject_cast<QAbstractItemView*>(focus)) return false;
  if (auto* b = qobject_cast<QPushButton*>(focus)) {
    if (b->isEnabled()) b->click();
    return true;
  }
  for (QPushButton* b : window_->findChildren<QPushButton*>()) {
    if (!b->isDefault() || !b->isVisibleTo(window_)) continue;
    if (b->isEnabled()) b->click();
    return true;
  }
  return false;
}

void Form::PlaceOnScreen() {
  if (startUp_ == StartUp::BesideOwner) PlaceBesideOwner(window_);
  else CenterWindow(window_, startUp_ == StartUp::CenterOwner);
}

void BringToFront(QWidget* w) {
  if (!w) return;
  if (!CannotStack()) w->raise();
  w->activateWindow();
}

void PlaceBesideOwner(QWidget* w) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !w) return;
  if (!g_owner || !g_owner->Visible() || g_owner->Window() == w) {
    CenterWindow(w, false);
    return;
  }
  const QRect area = screen->availableGeometry();
  const QRect owner = g_owner->Window()->frameGeometry();
  if (QLayout* l = w->layout()) l->activate();
  if (!w->testAttribute(Qt::WA_Resized)) w->adjustSize();
  QSize size = w->frameGeometry().size();
  // A window not shown yet has no frame: take the owner's, the same window
  // manager's.
  if (size == w->size()) {
    const QRect inner = g_owner->Window()->geometry();
    size += owner.size() - inner.size();
  }
  auto inside = [&](QRect r) {
    r.moveRight(std::min(r.right(), area.right()));
    r.moveBottom(std::min(r.bottom(), area.bottom()));
    r.moveLeft(std::max(r.left(), area.left()));
    r.moveTop(std::max(r.top(), area.top()));
    return r;
  };
  auto at = [&](int x, int y) { return inside(QRect(QPoint(x, y), size)); };
  const int midX = owner.center().x() - size.width() / 2, midY = owner.center().y() - size.height() / 2;
  // Beside it when there is room; else below, over no more than its lower two
  // thirds, which leaves its menus and buttons free; else where it covers least.
  const QRect candidates[] = {at(owner.right() + 1, midY), at(owner.left() - size.width(), midY),
                              at(midX, owner.bottom() + 1), at(midX, owner.top() - size.height())};
  auto covered = [&](const QRect& r) {
    const QRect c = r.intersected(owner);
    return c.isEmpty() ? 0LL : static_cast<long long>(c.width()) * c.height();
  };
  auto lowerPartOnly = [&](const QRect& r) { return r.top() >= owner.top() + owner.height() / 3; };
  const QRect* best = nullptr;
  for (const QRect& r : candidates)
    if (!best && covered(r) == 0) best = &r;
  if (!best && lowerPartOnly(candidates[2])) best = &candidates[2];
  if (!best) {
    best = &candidates[0];
    for (const QRect& r : candidates)
      if (covered(r) < covered(*best)) best = &r;
  }
  w->move(best->topLeft());
}

void CenterWindow(QWidget* w, bool overOwner) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !w) return;
  const QRect area = screen->availableGeometry();
  QRect around = area;
  if (overOwner && g_owner && g_owner->Visible() && g_owner->Window() != w)
    around = g_owner->Window()->frameGeometry();
  // A window laid out by a layout has its size only once the layout ran.
  if (QLayout* l = w->layout()) l->activate();
  if (!w->testAttribute(Qt::WA_Resized)) w->adjustSize();
  QRect r(QPoint(0, 0), w->size());
  r.moveCenter(around.center());
  // Never partly off the screen: the dialog's buttons must be reachable.
  r.moveRight(std::min(r.right(), area.right()));
  r.moveBottom(std::min(r.bottom(), area.bottom()));
  r.moveLeft(std::max(r.left(), area.left()));
  r.moveTop(std::max(r.top(), area.top()));
  w->move(r.topLeft());
}

void Form::Show(bool modal) {
  Load();
  if (!window_) return;
  if (!placed_) {
    PlaceOnScreen();
    placed_ = true;
  }
  QPointer<QWidget> w = window_;
  if (!modal) {
    // Shown while a modal dialog runs (a build started from it): it belongs
    // above that dialog, or the window manager keeps it hidden beneath.
    QWidget* running = QApplication::activeModalWidget();
    w->winId();
    if (QWindow* own = w->windowHandle())
      own->setTransientParent(running && running != w.data() ? running->windowHandle() : nullptr);
    w->show();
    GiveFirstFocus(w);
    BringToFront(w);
    return;
  }
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  GiveFirstFocus(w);
  BringToFront(w);
  modalRunning_ = true;
  // Runs until the form is hidden or unloaded, whichever comes first.
  while (w && window_ == w && w->isVisible() && !TerminationRequested())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  modalRunning_ = false;
  if (w) w->setWindowModality(Qt::NonModal);
}

void Form::Hide() {
  Load();
  if (window_) window_->hide();
}

bool Form::Visible() const { return window_ && window_->isVisible(); }

QWidget* Form::Window() {
  EnsureLoaded();
  return window_;
}

void Form::UnloadAllForTests() {
  // No unload steps: a test's clean-up must not run the program's shutdown.
  for (Form* f : AllForms()) {
    if (!f->window_) continue;
    QWidget* w = f->window_;
    f->window_ = nullptr;
    f->loading_ = false;
    DisposeWindow(w);
  }
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vb
