/*
 * Both centers turn a post into run loop tasks: listeners hear the name at once, while callbacks
 * of matching observers are queued. The Darwin center also hands the name to its transport. Names
 * coming in from there enter at deliver, so they are not sent out again.
 */
#include "platform/foundation/notifications.h"

#include <memory>

namespace foundation {

void DarwinNotifyCenter::addObserver(const std::string& name, Callback callback, bool coalesce) {
  observers_.push_back(std::make_shared<Observer>(Observer{name, std::move(callback), coalesce}));
}

void DarwinNotifyCenter::post(const std::string& name) {
  for (const auto& listener : listeners_) listener(name);
  deliver(name);
  if (transport_) transport_->send(name);
}

void DarwinNotifyCenter::deliver(const std::string& name) {
  for (const auto& observer : observers_) {
    if (observer->name != name) continue;
    if (observer->coalesce) {
      if (observer->pending) continue;
      observer->pending = true;
    }
    loop_.post([observer] {
      // Cleared before the callback runs, so a post made inside it queues a new call instead of
      // being merged away.
      observer->pending = false;
      observer->callback();
    });
  }
}

void NotificationCenter::addObserver(const std::string& name, Block block) {
  observers_.emplace_back(name, std::move(block));
}

void NotificationCenter::post(const std::string& name) {
  for (const auto& listener : listeners_) listener(name);
  for (const auto& [observed, block] : observers_) {
    if (observed != name) continue;
    loop_.post([block = block, name] { block(name); });
  }
}

}  // namespace foundation
