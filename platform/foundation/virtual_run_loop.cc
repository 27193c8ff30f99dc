/*
 * Timers sit in a map ordered by due time and id; a second map from id to due time lets cancel()
 * rebuild that key, so both must change together.
 */
#include "platform/foundation/virtual_run_loop.h"

namespace foundation {

RunLoop::TimerId VirtualRunLoop::scheduleAt(TimePoint when, Task task) {
  TimerId id = nextId_++;
  timers_.emplace(std::make_pair(when, id), std::move(task));
  dueById_.emplace(id, when);
  return id;
}

void VirtualRunLoop::cancel(TimerId id) {
  auto it = dueById_.find(id);
  if (it == dueById_.end()) return;
  timers_.erase({it->second, id});
  dueById_.erase(it);
}

void VirtualRunLoop::drain() {
  while (!queue_.empty()) {
    Task task = std::move(queue_.front());
    queue_.pop_front();
    task();
  }
}

void VirtualRunLoop::advance(Duration d) {
  const TimePoint end = now_ + d;
  drain();
  while (!timers_.empty() && timers_.begin()->first.first <= end) {
    auto it = timers_.begin();
    // An overdue timer fires without turning the clock back.
    if (it->first.first > now_) now_ = it->first.first;
    Task task = std::move(it->second);
    // Removed from both maps before it runs, so the task may schedule or cancel timers, even
    // itself.
    dueById_.erase(it->first.second);
    timers_.erase(it);
    task();
    drain();
  }
  now_ = end;
}

}  // namespace foundation
