// A deterministic run loop on a virtual clock, for tests and the simulator. Time moves only when asked.
#pragma once

#include <deque>
#include <map>
#include <utility>

#include "platform/foundation/run_loop.h"

namespace foundation {

class VirtualRunLoop final : public RunLoop {
 public:
  explicit VirtualRunLoop(TimePoint start) : now_(start) {}

  TimePoint now() const override { return now_; }
  void post(Task task) override { queue_.push_back(std::move(task)); }
  TimerId scheduleAt(TimePoint when, Task task) override;
  void cancel(TimerId id) override;

  // Runs posted tasks (and tasks they post) until the queue is empty. Time does not move.
  void drain();
  // Moves time forward by `d`: timers fire in time order, each at its own due moment, and the queue is
  // drained after each. Ends with the clock at now + d.
  void advance(Duration d);
  // The due moment of the earliest timer, if any.
  bool hasPendingTimer() const { return !timers_.empty(); }
  bool idle() const { return queue_.empty(); }

 private:
  TimePoint now_;
  std::deque<Task> queue_;
  // (due, id) keeps equal due moments in scheduling order.
  std::map<std::pair<TimePoint, TimerId>, Task> timers_;
  std::map<TimerId, TimePoint> dueById_;
  TimerId nextId_ = 1;
};

}  // namespace foundation
