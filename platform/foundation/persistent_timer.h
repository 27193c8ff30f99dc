// PCPersistentTimer: a one-shot timer with a fire date, a service identifier, a target, an action and
// user information, scheduled on the main run loop. It sends its action to its target once, at or
// after the fire date, and never after invalidate.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/objc/runtime.h"

namespace foundation {

class PersistentTimers;

class PersistentTimer : public std::enable_shared_from_this<PersistentTimer> {
 public:
  TimePoint fireDate() const { return fireDate_; }
  const std::string& serviceIdentifier() const { return serviceIdentifier_; }
  const std::any& userInfo() const { return userInfo_; }
  bool isScheduled() const { return timerId_.has_value(); }
  bool isValid() const { return valid_; }

  // scheduleInRunLoop: with the main run loop. Scheduling twice, or after invalidate, does nothing.
  void scheduleInRunLoop();
  // Cancels the firing for good; a fired or never-scheduled timer only becomes invalid.
  void invalidate();

 private:
  friend class PersistentTimers;
  PersistentTimer(PersistentTimers& owner, TimePoint fireDate, std::string serviceIdentifier, objc::Object* target,
                  std::string selector, std::any userInfo);
  void fire();

  PersistentTimers& owner_;
  TimePoint fireDate_;
  std::string serviceIdentifier_;
  objc::Object* target_;
  std::string selector_;
  std::any userInfo_;
  std::optional<RunLoop::TimerId> timerId_;
  bool valid_ = true;
  bool fired_ = false;
};

// Makes the timers of one process, and tells hosts what happens to them.
class PersistentTimers {
 public:
  enum class Event { Armed, Invalidated, Fired };
  using Listener = std::function<void(Event, const PersistentTimer&)>;

  PersistentTimers(RunLoop& loop, objc::Runtime& runtime) : loop_(loop), runtime_(runtime) {}
  PersistentTimers(const PersistentTimers&) = delete;
  PersistentTimers& operator=(const PersistentTimers&) = delete;

  // initWithFireDate:serviceIdentifier:target:selector:userInfo:
  std::shared_ptr<PersistentTimer> create(TimePoint fireDate, std::string serviceIdentifier, objc::Object* target,
                                          std::string selector, std::any userInfo = {});
  // Armed when scheduled, Invalidated when an armed timer is invalidated before firing, Fired just
  // before the action is sent.
  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  RunLoop& loop() { return loop_; }

 private:
  friend class PersistentTimer;
  void notify(Event e, const PersistentTimer& t) {
    for (auto& l : listeners_) l(e, t);
  }
  RunLoop& loop_;
  objc::Runtime& runtime_;
  std::vector<Listener> listeners_;
};

}  // namespace foundation
