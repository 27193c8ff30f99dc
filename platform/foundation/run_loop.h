// The main run loop: every entry point of a process runs on it, one at a time, on one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace foundation {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

class RunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  virtual ~RunLoop() = default;
  RunLoop() = default;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The current time as this loop sees it (the real clock, or a virtual one).
  virtual TimePoint now() const = 0;
  // Posts to the main queue: the task runs after the running entry point has returned, in posting order.
  virtual void post(Task task) = 0;
  // A one-shot timer: the task runs once, at or after `when`, unless cancelled first. Timers due at the
  // same moment run in scheduling order.
  virtual TimerId scheduleAt(TimePoint when, Task task) = 0;
  // A one-shot timer `delay` from now, for a pause or a deadline rather than a moment of the day: a
  // real loop measures it on the monotonic clock, so a setting of the clock neither stretches nor
  // shortens it. A virtual loop has only its one clock. Cancelled like any timer.
  virtual TimerId scheduleAfter(Duration delay, Task task) { return scheduleAt(now() + delay, std::move(task)); }
  // Cancels a timer that has not fired; an unknown or fired id does nothing.
  virtual void cancel(TimerId id) = 0;
};

}  // namespace foundation
