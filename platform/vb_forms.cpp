#include "platform/vb_forms.h"

#include <QCloseEvent>
#include <QCoreApplication>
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
  auto& all = AllForms();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  delete window_;
}

QWidget* Form::MakeWindow() { return new FormWindow(this); }

void Form::Load() {
  if (window_ || loading_) return;
  loading_ = true;
  window_ = MakeWindow();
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
    DisposeWindow(w);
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

void Form::Show(bool modal) {
  Load();
  if (!window_) return;
  QPointer<QWidget> w = window_;
  if (!modal) {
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
