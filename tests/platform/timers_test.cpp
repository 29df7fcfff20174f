// Tests of TTimer and of the event pumps that loops inside mouse handlers use.
#include "platform/timers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// The rows run in order on one timer, so each also tests the change from the row before. The last
// row only switches the timer on again, and it must start from the interval of 500 it already
// holds.
TEST(TTimerTest, CountsOnlyWhenEnabledWithAPositiveInterval)
{
  TTimer timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_TRUE(timer.isActive());

  struct Case { bool enabled; Cardinal interval; bool active; };
  const Case cases[] = {{true, 750, true}, {true, 0, false}, {false, 500, false}, {true, 500, true}};
  for (const Case& c : cases) {
    timer.SetEnabled(c.enabled);
    timer.SetInterval(c.interval);
    EXPECT_EQ(timer.isActive(), c.active) << c.enabled << " " << c.interval;
  }
}

TEST(TTimerTest, TickFiresOnTimerWithTheTimerAsSender)
{
  TTimer timer;
  timer.Timer();  // no handler: nothing happens
  QObject* sender = nullptr;
  int ticks = 0;
  timer.OnTimer = [&](QObject* s) {
    sender = s;
    ++ticks;
  };
  timer.Timer();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(sender, &timer);
}

TEST(TTimerTest, EventLoopDeliversTicksToTheHandler)
{
  TTimer timer;
  QEventLoop loop;
  int ticks = 0;
  timer.OnTimer = [&](QObject*) {
    // The timer is switched off inside its own second tick, before the loop quits, so the count
    // stays at exactly 2.
    if (++ticks == 2) {
      timer.SetEnabled(false);
      loop.quit();
    }
  };
  timer.SetInterval(1);
  TTimer failSafe;  // ends the wait if ticks never come, so the test fails instead of hanging
  failSafe.SetInterval(10000);
  failSafe.OnTimer = [&](QObject*) { loop.quit(); };
  loop.exec();
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(timer.isActive());
}

TEST(ScriptedEventPumpTest, LoopSeesScriptedStepsUntilTheyEndIt)
{
  ScriptedEventPump pump;
  // The pump is declared before the scope that installs it, so the scope ends first and the
  // current pump does not outlive its object.
  ScopedEventPump use(pump);
  int moves = 0;
  bool released = false;
  // One pump uses up one step: 1 + 2 idle + 1 + 1 = 5, and the fifth sets released and ends the
  // loop.
  pump.then([&] { ++moves; }).idle(2).then([&] { ++moves; }).then([&] { released = true; });

  while (!released)  // what a scroll loop inside a mouse press does
    ProcessMessages();

  EXPECT_EQ(moves, 2);
  EXPECT_EQ(pump.pumped(), 5);
  EXPECT_EQ(pump.pending(), 0);
}

TEST(ScriptedEventPumpTest, StepThatPumpsAgainGetsTheNextStep)
{
  ScriptedEventPump pump;
  ScopedEventPump use(pump);
  QStringList order;
  // The outer step is already spent while it runs, so the nested ProcessMessages takes the next
  // step and not the same one again.
  pump.then([&] {
        order << "outer";
        ProcessMessages();
        order << "outer done";
      })
      .then([&] { order << "inner"; });
  ProcessMessages();
  EXPECT_EQ(order, (QStringList{"outer", "inner", "outer done"}));
}

TEST(ScriptedEventPumpTest, RunningOutOfStepsRaisesInsteadOfSpinning)
{
  ScriptedEventPump pump;
  ScopedEventPump use(pump);
  pump.idle(3);
  bool released = false;
  // Nothing sets released, so the fourth pump finds the script empty and throws. That failed call
  // is not counted, which leaves 3.
  EXPECT_THROW(
      {
        while (!released)
          ProcessMessages();
      },
      Exception);
  EXPECT_EQ(pump.pumped(), 3);
}

TEST(ScopedEventPumpTest, ScopesNestAndTheQtPumpRunsPostedEvents)
{
  ScriptedEventPump outer;
  ScriptedEventPump inner;
  {
    ScopedEventPump useOuter(outer);
    {
      ScopedEventPump useInner(inner);
      EXPECT_EQ(&CurrentEventPump(), &inner);
    }
    EXPECT_EQ(&CurrentEventPump(), &outer);
  }
  ASSERT_NE(dynamic_cast<QtEventPump*>(&CurrentEventPump()), nullptr);

  bool ran = false;
  // A queued call runs only when events are processed, so ran stays false until ProcessMessages.
  QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
  ProcessMessages();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace korvane
