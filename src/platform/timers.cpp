// timers: TTimer and the event pumps.
#include "platform/timers.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace korvane {
namespace {

EventPump* g_pump = nullptr;

}  // namespace

// ---- TTimer ------------------------------------------------------------------------------

TTimer::TTimer(QObject* owner) : QObject(owner)
{
  // Precise, so that a blink or refresh interval is kept as given rather than coarsened.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TTimer::Timer);
  restart();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(Cardinal value)
{
  if (value == interval_)
    return;
  interval_ = value;
  restart();
}

void TTimer::SetEnabled(bool value)
{
  if (value == enabled_)
    return;
  enabled_ = value;
  restart();
}

void TTimer::Timer()
{
  if (!OnTimer)
    return;
  // A copy, because the handler may reassign OnTimer or free the timer.
  const TNotifyEvent handler = OnTimer;
  handler(this);
}

void TTimer::restart()
{
  if (enabled_ && interval_ > 0)
    timer_.start(int(std::min<Cardinal>(interval_, INT_MAX)));
  else
    timer_.stop();
}

// ---- pumps -------------------------------------------------------------------------------

void QtEventPump::pumpEvents()
{
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

ScriptedEventPump& ScriptedEventPump::then(Step step)
{
  steps_.push_back(std::move(step));
  return *this;
}

ScriptedEventPump& ScriptedEventPump::idle(int count)
{
  for (int i = 0; i < count; ++i)
    steps_.push_back(Step{});
  return *this;
}

void ScriptedEventPump::pumpEvents()
{
  if (steps_.empty())
    throw Exception("Scripted event pump has no step left after " + std::to_string(pumped_) +
                    " steps: the loop that pumps did not end");
  // Taken off the queue before it runs, so that a step which pumps again gets the next one.
  const Step step = std::move(steps_.front());
  steps_.pop_front();
  ++pumped_;
  if (step)
    step();
}

EventPump& CurrentEventPump()
{
  static QtEventPump qtPump;
  return g_pump ? *g_pump : qtPump;
}

ScopedEventPump::ScopedEventPump(EventPump& pump) : previous_(g_pump) { g_pump = &pump; }
ScopedEventPump::~ScopedEventPump() { g_pump = previous_; }

void ProcessMessages() { CurrentEventPump().pumpEvents(); }

}  // namespace korvane
