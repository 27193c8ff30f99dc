// Tells the real host when the calendar day may have changed for a reason other than time passing:
// the system clock was set, or the time zone changed. And repeating schedules on local boundaries
// (every minute, every local midnight) that such a change re-aligns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/glib_run_loop.h"
#include "platform/foundation/run_loop.h"

namespace foundation {

struct ClockWatchOptions {
  // Listen for the kernel's signal that the system clock was set (Linux timerfd).
  bool watchSystemClock = true;
  // Files whose change means the time zone changed.
  std::vector<std::string> zoneFiles{"/etc/localtime", "/etc/timezone"};
};

class ClockWatch {
 public:
  enum class Change { ClockSet, TimeZone };
  using Listener = std::function<void(Change)>;

  // Watches on the loop's context; the loop must outlive the watch. A file or signal that cannot be
  // watched is left out (see the accessors); the rest work.
  explicit ClockWatch(GlibRunLoop& loop, ClockWatchOptions options = {});
  ~ClockWatch();
  ClockWatch(const ClockWatch&) = delete;
  ClockWatch& operator=(const ClockWatch&) = delete;

  // Listeners run on the loop, as posted tasks, in the order added. A burst of one kind of change
  // (a time-zone file replaced is several file events) reaches them once.
  void addListener(Listener listener);

  // What the kernel's clock-set signal triggers: the loop's timers are compared with the clock again
  // at once, then the listeners hear ClockSet. Hosts without the signal, and tests, call it.
  void clockWasSet();

  bool watchingSystemClock() const;
  std::size_t zoneFilesWatched() const;

 private:
  struct Impl;
  // Shared with the tasks it posts, which find it gone when the watch was destroyed first.
  std::shared_ptr<Impl> impl_;
};

// A task run at every boundary of a period of the local calendar, re-arming itself on the loop.
// Destroying it cancels the pending boundary.
class BoundarySchedule {
 public:
  using PeriodOf = std::function<std::int64_t(TimePoint)>;
  using NextBoundary = std::function<TimePoint(TimePoint)>;

  // Arms the first boundary after loop.now(); the task does not run at once.
  BoundarySchedule(RunLoop& loop, PeriodOf periodOf, NextBoundary nextBoundary, RunLoop::Task task);
  ~BoundarySchedule();
  BoundarySchedule(const BoundarySchedule&) = delete;
  BoundarySchedule& operator=(const BoundarySchedule&) = delete;

  // After the clock or time zone changed: runs the task once if the present lies in another period
  // than the one last seen (in either direction), and waits for the first boundary after now.
  void realign();

 private:
  void boundary();
  void arm();

  RunLoop& loop_;
  PeriodOf periodOf_;
  NextBoundary nextBoundary_;
  RunLoop::Task task_;
  std::optional<RunLoop::TimerId> timer_;
  std::int64_t period_;
};

// At every minute boundary. Minutes are counted in UTC: every zone in use is offset by whole minutes.
std::unique_ptr<BoundarySchedule> scheduleEveryMinuteBoundary(RunLoop& loop, RunLoop::Task task);
// At every local midnight (the first moment of each local calendar day, in the process's time zone).
std::unique_ptr<BoundarySchedule> scheduleEveryLocalMidnight(RunLoop& loop, RunLoop::Task task);

}  // namespace foundation
