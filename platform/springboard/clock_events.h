// The home screen's clock: at every minute boundary the status bar refreshes its clock, and when the
// local calendar day has changed since the last boundary NSCalendarDayChangedNotification is posted on
// the local center first. Both are scheduled on the run loop, so on the virtual loop they happen in
// time order with every other timer. A setting of the system clock or a change of time zone is
// noticed at the next boundary, or at once when the host reports it (clockChanged).
#pragma once

#include <functional>
#include <optional>

#include "platform/foundation/notifications.h"
#include "platform/foundation/run_loop.h"

namespace springboard {

// The first minute boundary strictly after `when`.
foundation::TimePoint nextMinuteBoundary(foundation::TimePoint when);

class ClockEvents {
 public:
  // `refreshStatusBar` runs at each boundary, after the day-change observers have run.
  ClockEvents(foundation::RunLoop& loop, foundation::NotificationCenter& local, std::function<void()> refreshStatusBar);
  ClockEvents(const ClockEvents&) = delete;
  ClockEvents& operator=(const ClockEvents&) = delete;
  ~ClockEvents();

  // Schedules the next boundary; further ones follow by themselves. A second call does nothing.
  void start();

  // The system clock was set or the time zone changed: the next boundary becomes the first one after
  // the new present, NSCalendarDayChangedNotification is posted when the local calendar day differs
  // from the one last seen (in either direction), and the status bar refreshes its clock. Before
  // start(), nothing.
  void clockChanged();

 private:
  void boundary();
  // The day change when the day differs from the one last seen, then the status bar's refresh.
  void announce();
  void arm();

  foundation::RunLoop& loop_;
  foundation::NotificationCenter& local_;
  std::function<void()> refreshStatusBar_;
  std::optional<foundation::RunLoop::TimerId> timer_;
  int day_ = 0;
};

}  // namespace springboard
