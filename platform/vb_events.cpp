#include "platform/vb_events.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace vb {
namespace {

double& ScaleRef() {
  static double scale = [] {
    const char* e = std::getenv("STRELL_TIME_SCALE");
    double v = e ? std::atof(e) : 1.0;
    return v > 0 ? v : 1.0;
  }();
  return scale;
}

constexpr int kPumpBudgetMs = 10;

bool HaveApp() { return QCoreApplication::instance() != nullptr; }

}  // namespace

void DoEvents() {
  if (!HaveApp()) return;
  // One pass of the dispatcher serves only part of what is waiting when the
  // pump runs inside another handler (a modal dialog's loop, a timer's tick):
  // the window system's expose and input events can stay queued behind posted
  // events and timers. Pass until nothing is left, within a bound, so every
  // window shown during long work paints and answers.
  QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpBudgetMs);
  QCoreApplication::sendPostedEvents();
  // What was painted reaches the screen only when the requests queued for the
  // window system are sent, which the toolkit does when its loop is about to
  // wait; a pump never waits, so it sends them itself.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::sync();
}

bool EventPump::Maybe() {
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(everyMs_)) return false;
  last_ = now;
  DoEvents();
  return true;
}

void SetTimeScale(double scale) { ScaleRef() = scale > 0 ? scale : 1.0; }
double TimeScale() { return ScaleRef(); }

int ScaledMs(int designedMs) {
  double ms = std::round(static_cast<double>(designedMs) / ScaleRef());
  return static_cast<int>(std::clamp(ms, 1.0, 2147483647.0));
}

void Sleep(int designedMs) {
  if (designedMs <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ScaledMs(designedMs)));
}

void WaitWithEvents(int designedMs) {
  if (designedMs <= 0) {
    DoEvents();
    return;
  }
  if (!HaveApp()) {
    Sleep(designedMs);
    return;
  }
  // A timer of this call's own: a wait that starts inside another one's event
  // handling ends at its own deadline and leaves the outer deadline alone.
  bool done = false;
  QTimer t;
  t.setSingleShot(true);
  t.setTimerType(Qt::PreciseTimer);
  QObject::connect(&t, &QTimer::timeout, [&done] { done = true; });
  t.start(ScaledMs(designedMs));
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

Timer::Timer(int intervalMs, bool enabled, QObject* parent)
    : QObject(parent), interval_(intervalMs), enabled_(enabled) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (enabled_ && OnTick) OnTick();
  });
  Rearm();
}

void Timer::SetInterval(int designedMs) {
  interval_ = designedMs;
  Rearm();
}

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Rearm();
}

// An interval of 0 never ticks, as on Windows.
void Timer::Rearm() {
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(ScaledMs(interval_));
}

}  // namespace vb
