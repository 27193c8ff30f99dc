// The real main run loop: a GLib main context on the wall clock, for the real hosts. Web servers,
// D-Bus and file monitors attach to the same context, so every entry point runs on one thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/foundation/run_loop.h"

// GLib's own declaration, repeated so that this header needs no GLib include.
typedef struct _GMainContext GMainContext;

namespace foundation {

class GlibRunLoop final : public RunLoop {
 public:
  using WallClock = std::function<TimePoint()>;

  // On the system clock. Timers wait on a kernel timer of the wall clock, so they fire at their
  // wall-clock moment also across a suspend or a setting of the clock.
  GlibRunLoop();
  // On another wall clock (tests move one at will). Such a clock cannot be handed to the kernel, so
  // the loop wakes at least every few seconds to re-check it, and at once on reevaluateTimers().
  explicit GlibRunLoop(WallClock wallClock);
  ~GlibRunLoop() override;

  TimePoint now() const override;
  // Safe to call from any thread (which must stop posting before the loop is destroyed); the task
  // runs on the loop's thread, in posting order. A timer fires only after the tasks posted before it
  // have run. Tasks still queued when the loop is destroyed never run.
  void post(Task task) override;
  // scheduleAt, scheduleAfter and cancel are called on the loop's thread. A timer due in the past fires at once.
  TimerId scheduleAt(TimePoint when, Task task) override;
  // On GLib's monotonic clock, whatever clock the loop tells the time by.
  TimerId scheduleAfter(Duration delay, Task task) override;
  void cancel(TimerId id) override;

  // Runs until quit(). A quit() from any thread ends the current run, or the next one if none runs.
  void run();
  void quit();
  // Runs until `done` holds (checked after every dispatch) or `timeout` has passed on the steady
  // clock; returns whether `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs what is ready now (posted tasks, tasks they post, timers already due), without waiting.
  void runUntilIdle();
  // Compares every timer with the wall clock again: due ones fire, the others wait anew. The clock
  // watch calls it when the clock was set.
  void reevaluateTimers();

  // The context the loop iterates; attach GLib sources and objects here (push it as the thread's
  // default while creating objects that pick the thread-default context).
  GMainContext* context() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
