// Notification centers. Observers always run on the main run loop, after the posting entry point has
// returned.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace foundation {

// The Darwin notify center: names only, no object or user information. A post reaches the observers
// of this process and, through a transport when one is set, those of the other processes of the device.
class DarwinNotifyCenter {
 public:
  using Callback = std::function<void()>;

  // Carries this process's posts to the other processes of the same device (a bus), and calls
  // deliver() on the main loop for theirs.
  class Transport {
   public:
    virtual ~Transport() = default;
    // Called on the main thread for each post, after this process's observers have been queued.
    virtual void send(const std::string& name) = 0;
  };

  explicit DarwinNotifyCenter(RunLoop& loop) : loop_(loop) {}
  DarwinNotifyCenter(const DarwinNotifyCenter&) = delete;
  DarwinNotifyCenter& operator=(const DarwinNotifyCenter&) = delete;

  // CFNotificationCenterAddObserver. With `coalesce`, posts of one name that arrive before the
  // callback has run are merged into one call.
  void addObserver(const std::string& name, Callback callback, bool coalesce = true);
  // CFNotificationCenterPostNotification, delivery immediate: queues one delivery per observer.
  void post(const std::string& name);
  // A post of another process: queued for this process's observers as a post of its own is (with the
  // same coalescing), but neither sent on nor shown to the post listeners.
  void deliver(const std::string& name);
  // The transport outlives its use here; none (the default) keeps every post inside the process.
  void setTransport(Transport* transport) { transport_ = transport; }
  // Sees every post of this process, at the moment of posting (hosts record them).
  void addPostListener(std::function<void(const std::string&)> listener) { listeners_.push_back(std::move(listener)); }

 private:
  struct Observer {
    std::string name;
    Callback callback;
    bool coalesce;
    bool pending = false;
  };
  RunLoop& loop_;
  std::vector<std::shared_ptr<Observer>> observers_;
  std::vector<std::function<void(const std::string&)>> listeners_;
  Transport* transport_ = nullptr;
};

// The distributed and the local (default) notification centers: observers with a block, delivered on
// the main queue. No object or user information is carried: no caller of this system uses them.
class NotificationCenter {
 public:
  using Block = std::function<void(const std::string& name)>;
  explicit NotificationCenter(RunLoop& loop) : loop_(loop) {}
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // addObserverForName:object:nil queue:mainQueue usingBlock:
  void addObserver(const std::string& name, Block block);
  // postNotificationName:object:nil userInfo:nil. Each observer's block is queued on the main queue.
  void post(const std::string& name);
  void addPostListener(std::function<void(const std::string&)> listener) { listeners_.push_back(std::move(listener)); }

 private:
  RunLoop& loop_;
  std::vector<std::pair<std::string, Block>> observers_;
  std::vector<std::function<void(const std::string&)>> listeners_;
};

// NSCalendarDayChangedNotification
inline constexpr const char* kCalendarDayChangedNotification = "NSCalendarDayChangedNotification";

}  // namespace foundation
