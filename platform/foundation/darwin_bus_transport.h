// Darwin notifications between the processes of one device, over the session bus. Each post is
// broadcast as the signal Posted(s root, s name) of the program's interface on its object path (the
// program names both: DarwinBusNames); `root` is the canonical absolute device root, so processes of
// other devices on the same bus pass each other by. A receiving center queues the post for its
// observers as its own posts are, with the same coalescing.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/notifications.h"
#include "platform/foundation/same_user_gate.h"
#include "platform/foundation/session_bus.h"

namespace foundation {

inline constexpr const char* kNotifySignal = "Posted";

// Where a program's processes meet on the bus: every process of the program passes the same names.
struct DarwinBusNames {
  std::string interface;   // a D-Bus interface name ("org.example.Notify1")
  std::string objectPath;  // a D-Bus object path ("/org/example/Notify")
};

// The device root as processes name it to each other: absolute, links resolved. The folder's own
// text when it cannot be resolved (it does not exist).
std::string canonicalDeviceRoot(const std::filesystem::path& root);

class DarwinBusTransport final : public DarwinNotifyCenter::Transport {
 public:
  // Becomes `center`'s transport until destroyed. Hears only posts under `names` of `root` (made
  // canonical here, see above) sent by other connections of the same user. `bus` and `center` must
  // outlive the transport.
  DarwinBusTransport(DarwinNotifyCenter& center, SessionBus& bus, const std::filesystem::path& root,
                     DarwinBusNames names);
  ~DarwinBusTransport() override;
  DarwinBusTransport(const DarwinBusTransport&) = delete;
  DarwinBusTransport& operator=(const DarwinBusTransport&) = delete;

  void send(const std::string& name) override;

 private:
  void received(const std::string& sender, const std::string& root, const std::string& name);

  DarwinNotifyCenter& center_;
  SessionBus& bus_;
  DarwinBusNames names_;
  std::string root_;
  std::string ownName_;
  SameUserGate gate_;
  unsigned subscription_ = 0;
};

}  // namespace foundation
