// Event pump, the one clock, timers and timed waits.
//
// All timing reads one clock whose speed tests can raise (time scale), so a whole
// job runs in seconds under test: an interval of N ms lasts N / scale ms.
#pragma once
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace vb {

// Runs pending window events (DoEvents).
void DoEvents();

// Pumps at most every `everyMs` (real) milliseconds; call it in every long loop.
class EventPump {
public:
  explicit EventPump(int everyMs = 30) : everyMs_(everyMs) {}
  // Returns true when it pumped.
  bool Maybe();

private:
  int everyMs_;
  std::chrono::steady_clock::time_point last_{};
};

// Clock speed: 1 normal; >1 runs every interval that much faster (tests).
// Read from $STRELL_TIME_SCALE at first use.
void SetTimeScale(double scale);
double TimeScale();
// A designed interval in real milliseconds under the time scale (at least 1).
int ScaledMs(int designedMs);

// Sleep of the Windows API under the time scale; pumps no events.
void Sleep(int designedMs);

// Waits `designedMs` (scaled) while letting events run; each call has its own
// timer, so nested waits are independent.
void WaitWithEvents(int designedMs);

// A form timer: Interval (designed ms) and Enabled as on Windows; the tick runs
// on the UI thread. Setting Interval while enabled restarts it.
class Timer : public QObject {
  Q_OBJECT
public:
  explicit Timer(int intervalMs = 0, bool enabled = false, QObject* parent = nullptr);
  void SetInterval(int designedMs);
  int Interval() const { return interval_; }
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  std::function<void()> OnTick;

private:
  void Rearm();
  QTimer timer_;
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace vb
