// A Darwin notify center joined to the session bus, the one way every host joins one: the Settings
// app hosts' posts reach the home-screen host of the same device root, and the home screen's posts
// reach them. The names the posts travel under are the program's own (kNotifyBusNames).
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

// Every Darwin post crossing processes is the signal Posted(root, name) of this interface at this path.
inline const foundation::DarwinBusNames kNotifyBusNames{"org.lumiroll.Notify1", "/org/lumiroll/Notify"};

class NotifyCenterOnBus {
 public:
  // Joins the bus at `address` (empty: the session bus) on a connection of its own. Posts of other
  // processes are delivered through `context` (the host's GLib loop); none gives a context of its own,
  // never run, for a host on the virtual loop that only posts. None, with the reason in `error`, when
  // no bus answers. `center` must outlive the object.
  static std::unique_ptr<NotifyCenterOnBus> join(foundation::DarwinNotifyCenter& center,
                                                 const std::filesystem::path& root, GMainContext* context,
                                                 std::string* error, const std::string& address = "");
  // Joins over a connection the host has already (and uses for more); `bus` and `center` must outlive
  // the object.
  static std::unique_ptr<NotifyCenterOnBus> over(foundation::DarwinNotifyCenter& center, foundation::SessionBus& bus,
                                                 const std::filesystem::path& root);
  // Sends what is still queued, then leaves (the connection only when it is its own).
  ~NotifyCenterOnBus();
  NotifyCenterOnBus(const NotifyCenterOnBus&) = delete;
  NotifyCenterOnBus& operator=(const NotifyCenterOnBus&) = delete;

 private:
  NotifyCenterOnBus() = default;
  GMainContext* ownContext_ = nullptr;
  std::unique_ptr<foundation::SessionBus> ownBus_;
  std::unique_ptr<foundation::DarwinBusTransport> transport_;
};

}  // namespace hosts::control
