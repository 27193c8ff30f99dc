// A private session bus: a `dbus-daemon --session` of our own, for a demo on a machine without one and
// for tests. The daemon ends with the object (and with this process, should it die first); it runs in a
// process group of its own, so a terminal's signals reach only its owner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

namespace foundation {

class BusDaemon {
 public:
  // Starts the daemon and waits for its address. None, with the reason in `error`, when it cannot be
  // started or does not answer within `timeout`. A `configFile` replaces the session bus's own
  // configuration (a test's bus that admits other users).
  static std::unique_ptr<BusDaemon> start(std::string* error,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                          const std::string& configFile = "");
  // Ends the daemon and waits for it.
  ~BusDaemon();
  BusDaemon(const BusDaemon&) = delete;
  BusDaemon& operator=(const BusDaemon&) = delete;

  // The address clients connect to (the value for DBUS_SESSION_BUS_ADDRESS).
  const std::string& address() const { return address_; }
  pid_t pid() const { return pid_; }

 private:
  BusDaemon(pid_t pid, std::string address) : pid_(pid), address_(std::move(address)) {}
  pid_t pid_;
  std::string address_;
};

}  // namespace foundation
