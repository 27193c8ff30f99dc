// A Darwin notify center joined to the session bus, for the hosts that are not the home screen (the
// Settings app hosts): their posts reach the home-screen host of the same device root.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/darwin_bus_transport.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/session_bus.h"

namespace hosts::control {

class NotifyCenterOnBus {
 public:
  // Joins the bus at `address` (empty: the session bus). Posts of other processes are delivered
  // through `context` (the host's GLib loop); none gives a context of its own, never run, for a host on
  // the virtual loop that only posts. None, with the reason in `error`, when no bus answers. `center`
  // must outlive the object.
  static std::unique_ptr<NotifyCenterOnBus> join(foundation::DarwinNotifyCenter& center,
                                                 const std::filesystem::path& root, GMainContext* context,
                                                 std::string* error, const std::string& address = "");
  // Sends what is still queued, then leaves.
  ~NotifyCenterOnBus();
  NotifyCenterOnBus(const NotifyCenterOnBus&) = delete;
  NotifyCenterOnBus& operator=(const NotifyCenterOnBus&) = delete;

 private:
  NotifyCenterOnBus() = default;
  GMainContext* ownContext_ = nullptr;
  std::unique_ptr<foundation::SessionBus> bus_;
  std::unique_ptr<foundation::DarwinBusTransport> transport_;
};

}  // namespace hosts::control
