// Darwin notifications between the processes of one device, over the session bus. Each post is
// broadcast as the signal Posted(s root, s name) of interface "org.lumiroll.Notify1" on object path
// "/org/lumiroll/Notify"; `root` is the canonical absolute device root, so processes of other devices
// on the same bus pass each other by. A receiving center queues the post for its observers as its
// own posts are, with the same coalescing.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/notifications.h"
#include "platform/foundation/same_user_gate.h"
#include "platform/foundation/session_bus.h"

namespace foundation {

inline constexpr const char* kNotifyInterface = "org.lumiroll.Notify1";
inline constexpr const char* kNotifyObjectPath = "/org/lumiroll/Notify";
inline constexpr const char* kNotifySignal = "Posted";

// The device root as processes name it to each other: absolute, links resolved. The folder's own
// text when it cannot be resolved (it does not exist).
std::string canonicalDeviceRoot(const std::filesystem::path& root);

class DarwinBusTransport final : public DarwinNotifyCenter::Transport {
 public:
  // Becomes `center`'s transport until destroyed. Hears only posts of `root` (canonical, see above)
  // sent by other connections of the same user. `bus` and `center` must outlive the transport.
  DarwinBusTransport(DarwinNotifyCenter& center, SessionBus& bus, std::string root);
  ~DarwinBusTransport() override;
  DarwinBusTransport(const DarwinBusTransport&) = delete;
  DarwinBusTransport& operator=(const DarwinBusTransport&) = delete;

  void send(const std::string& name) override;

 private:
  void received(const std::string& sender, const std::string& root, const std::string& name);

  DarwinNotifyCenter& center_;
  SessionBus& bus_;
  std::string root_;
  std::string ownName_;
  SameUserGate gate_;
  unsigned subscription_ = 0;
};

}  // namespace foundation
