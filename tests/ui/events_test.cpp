// The clock, timers and the waits with events running.
#include <QTimer>
#include <chrono>

#include "platform/vb_events.h"
#include "strell_test.h"

namespace {

using Clock = std::chrono::steady_clock;
using Events = StrellTest;

TEST_F(Events, ScaledIntervals) {
  struct Case { double scale; int designed; int real; };
  for (Case c : {Case{1, 2000, 2000}, Case{1000, 60000, 60}, Case{1000, 10, 1}, Case{1000, 0, 1},
                 Case{4, 10, 3}}) {
    vb::SetTimeScale(c.scale);
    EXPECT_EQ(vb::ScaledMs(c.designed), c.real) << c.scale << " " << c.designed;
  }
  vb::SetTimeScale(0);  // nonsense falls back to real time
  EXPECT_EQ(vb::TimeScale(), 1.0);
}

TEST_F(Events, NestedWaitsEndAtTheirOwnDeadlines) {
  vb::SetTimeScale(100);
  std::vector<std::string> order;
  // The inner wait starts inside the outer one and lasts longer than what is
  // left of it: the outer wait still returns after it, and neither hangs.
  QTimer::singleShot(5, [&] {
    order.push_back("inner start");
    vb::WaitWithEvents(3000);
    order.push_back("inner end");
  });
  vb::WaitWithEvents(1000);
  order.push_back("outer end");
  EXPECT_EQ(order, (std::vector<std::string>{"inner start", "inner end", "outer end"}));

  // An inner wait shorter than the outer one does not end the outer early.
  order.clear();
  QTimer::singleShot(1, [&] {
    vb::WaitWithEvents(100);
    order.push_back("short inner end");
  });
  QTimer::singleShot(15, [&] { order.push_back("outer still waiting"); });
  vb::WaitWithEvents(3000);
  order.push_back("outer end");
  EXPECT_EQ(order, (std::vector<std::string>{"short inner end", "outer still waiting", "outer end"}));
}

TEST_F(Events, TimerTicksUntilDisabledAndIntervalZeroNeverTicks) {
  vb::SetTimeScale(100);
  int ticks = 0;
  vb::Timer t(500, false);
  t.OnTick = [&] {
    if (++ticks == 3) t.SetEnabled(false);
  };
  vb::WaitWithEvents(1000);
  EXPECT_EQ(ticks, 0);  // disabled from the start
  t.SetEnabled(true);
  vb::WaitWithEvents(4000);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(t.Enabled());

  vb::Timer zero(0, true);
  int zeroTicks = 0;
  zero.OnTick = [&] { ++zeroTicks; };
  vb::WaitWithEvents(500);
  EXPECT_EQ(zeroTicks, 0);
}

TEST_F(Events, PumpRunsPendingEventsAtMostEveryInterval) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  vb::EventPump pump(50);
  EXPECT_TRUE(pump.Maybe());   // first call pumps
  EXPECT_TRUE(ran);
  EXPECT_FALSE(pump.Maybe());  // too soon
}

}  // namespace
