/*
 * Implements one-shot timers on top of the run loop. A created timer stays idle until
 * scheduleInRunLoop arms it, and then either fires or is invalidated, whichever comes first.
 * Listeners of the owning PersistentTimers hear of each of these steps.
 */
#include "platform/foundation/persistent_timer.h"

namespace foundation {

PersistentTimer::PersistentTimer(PersistentTimers& owner, TimePoint fireDate, std::string serviceIdentifier,
                                 objc::Object* target, std::string selector, std::any userInfo)
    : owner_(owner),
      fireDate_(fireDate),
      serviceIdentifier_(std::move(serviceIdentifier)),
      target_(target),
      selector_(std::move(selector)),
      userInfo_(std::move(userInfo)) {}

void PersistentTimer::scheduleInRunLoop() {
  // timerId_ is never reset, so a timer can be armed only once in its life.
  if (!valid_ || timerId_ || fired_) return;
  // The loop holds the timer alive until it fires, as a run loop retains its scheduled timers.
  timerId_ = owner_.loop_.scheduleAt(fireDate_, [self = shared_from_this()] { self->fire(); });
  owner_.notify(PersistentTimers::Event::Armed, *this);
}

void PersistentTimer::invalidate() {
  if (!valid_) return;
  valid_ = false;
  if (timerId_ && !fired_) {
    owner_.loop_.cancel(*timerId_);
    owner_.notify(PersistentTimers::Event::Invalidated, *this);
  }
}

void PersistentTimer::fire() {
  if (!valid_ || fired_) return;
  // Both flags change before anyone is told, so a listener or action that calls invalidate or
  // scheduleInRunLoop on this timer finds it finished and does nothing.
  fired_ = true;
  valid_ = false;  // one-shot
  owner_.notify(PersistentTimers::Event::Fired, *this);
  owner_.runtime_.send(target_, selector_);
}

std::shared_ptr<PersistentTimer> PersistentTimers::create(TimePoint fireDate, std::string serviceIdentifier,
                                                          objc::Object* target, std::string selector,
                                                          std::any userInfo) {
  // The constructor is private and open to this class as a friend, which std::make_shared is not.
  return std::shared_ptr<PersistentTimer>(new PersistentTimer(*this, fireDate, std::move(serviceIdentifier), target,
                                                              std::move(selector), std::move(userInfo)));
}

}  // namespace foundation
