// timers: the component timer (TTimer over QTimer) and the event pump that loops inside a
// mouse handler call to let pending input and paint events run.
//
// A loop that waits for the button to come up pumps events between its steps; a test puts a
// script in place of the real pump, so the moves and the release happen inside the loop:
//
//   ScriptedEventPump pump;
//   pump.then([&] { map.MouseMove({}, 50, 60); }).then([&] { map.MouseUp(mbMiddle, {}, 50, 60); });
//   ScopedEventPump use(pump);
//   map.MouseDown(mbMiddle, {}, 40, 40);            // returns once the scripted release ended it
#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

#include "platform/rtl.h"

namespace korvane {

//! Fires OnTimer every Interval milliseconds while Enabled. It runs on the thread's event
//! loop, so a handler never overlaps another unless it pumps events itself.
class TTimer : public QObject {
  Q_OBJECT

 public:
  //! Enabled, with an interval of 1000 ms.
  explicit TTimer(QObject* owner = nullptr);
  ~TTimer() override;

  [[nodiscard]] Cardinal Interval() const { return interval_; }
  //! A new interval restarts the count; 0 stops the timer until it is given a positive one.
  void SetInterval(Cardinal value);
  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  //! Whether the timer is really counting: enabled with a positive interval.
  [[nodiscard]] bool isActive() const { return timer_.isActive(); }

  //! Called with the timer as Sender; an empty handler lets the ticks pass unseen.
  TNotifyEvent OnTimer;

  //! One tick: fires OnTimer now, as the elapsed interval does.
  void Timer();

 private:
  void restart();

  QTimer timer_;
  Cardinal interval_ = 1000;
  bool enabled_ = true;
};

//! What pumping events does; installed with ScopedEventPump.
class EventPump {
 public:
  virtual ~EventPump() = default;
  //! Runs the events that are waiting, then returns.
  virtual void pumpEvents() = 0;
};

//! Pending events of the thread's Qt event loop (QCoreApplication::processEvents).
class QtEventPump final : public EventPump {
 public:
  void pumpEvents() override;
};

//! Runs queued steps, one per pumpEvents call, so that a loop that pumps sees scripted input
//! between its steps. When no step is left it raises Exception, which ends a loop that its
//! script forgot to end instead of spinning for ever.
class ScriptedEventPump final : public EventPump {
 public:
  using Step = std::function<void()>;
  //! Queues a step; answers the pump, so steps chain.
  ScriptedEventPump& then(Step step);
  //! Queues `count` steps that do nothing (a loop that only waits).
  ScriptedEventPump& idle(int count);
  [[nodiscard]] int pending() const { return int(steps_.size()); }
  [[nodiscard]] int pumped() const { return pumped_; }
  void pumpEvents() override;

 private:
  std::deque<Step> steps_;
  int pumped_ = 0;
};

//! The pump in use: the last ScopedEventPump still alive, otherwise the Qt one.
[[nodiscard]] EventPump& CurrentEventPump();

//! Puts a pump in place for its lifetime; scopes nest.
class ScopedEventPump {
 public:
  explicit ScopedEventPump(EventPump& pump);
  ~ScopedEventPump();
  ScopedEventPump(const ScopedEventPump&) = delete;
  ScopedEventPump& operator=(const ScopedEventPump&) = delete;

 private:
  EventPump* previous_ = nullptr;
};

//! Lets pending events run through the current pump (Application.ProcessMessages).
void ProcessMessages();

}  // namespace korvane
