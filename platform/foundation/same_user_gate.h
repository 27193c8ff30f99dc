// Lets through only what comes from peers of the same user. The bus tells the user behind each
// sender (GetConnectionUnixUser); for a sender that has left the bus already, the bus's own user
// stands in (a session bus admits only the user it runs as).
//
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/bus_calls.h"
#include "platform/foundation/session_bus.h"

namespace foundation {

class SameUserGate {
 public:
  // `bus` must outlive the gate.
  explicit SameUserGate(SessionBus& bus);
  // Answers still awaited are dropped: their callbacks never run.
  ~SameUserGate();
  SameUserGate(const SameUserGate&) = delete;
  SameUserGate& operator=(const SameUserGate&) = delete;

  // Calls `done` with whether `sender` (a unique bus name) belongs to this process's user: at once
  // when known, else once the bus has answered. One sender's callbacks run in the order asked.
  void check(const std::string& sender, std::function<void(bool sameUser)> done);

 private:
  struct Peer {
    bool known = false;
    bool sameUser = false;
    std::vector<std::function<void(bool)>> waiting;
  };
  void answered(const std::string& sender, bool sameUser);

  BusCalls calls_;
  std::map<std::string, Peer> peers_;
};

}  // namespace foundation
