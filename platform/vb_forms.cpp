#include "platform/vb_forms.h"

#include <QCloseEvent>
#include <QApplication>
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

namespace {
Form* g_owner = nullptr;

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
  try {
    Build(window_);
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
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
  esc->setContext(Qt::WindowShortcut);
  QObject::connect(esc, &QShortcut::activated, b, [b] {
    if (b->isEnabled()) b->click();
  });
}

void Form::PlaceOnScreen() { CenterWindow(window_, startUp_ == StartUp::CenterOwner); }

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
    w->raise();
    w->activateWindow();
    return;
  }
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  w->raise();
  w->activateWindow();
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
