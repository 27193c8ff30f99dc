// For tests: a private bus of their own (the platform's `dbus-daemon` child, stopped with the object),
// so processes and connections of a test meet only each other. The test fails at once when the
// daemon cannot start; address() is then empty.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/bus_daemon.h"

namespace test_support {

class PrivateBus {
 public:
  PrivateBus() {
    std::string error;
    daemon_ = foundation::BusDaemon::start(&error);
    EXPECT_TRUE(daemon_) << "cannot start a private bus: " << error;
    if (daemon_) address_ = daemon_->address();
  }
  // A bus started elsewhere (a private system bus), at `address`.
  explicit PrivateBus(std::string address) : address_(std::move(address)) {}
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool started() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  // This process's environment with the bus as the session bus, for a child process.
  std::vector<std::string> childEnvironment(char** environment) const {
    std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + address()};
    for (char** e = environment; *e; ++e) {
      if (std::string(*e).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) env.emplace_back(*e);
    }
    return env;
  }

 private:
  std::unique_ptr<foundation::BusDaemon> daemon_;
  std::string address_;
};

}  // namespace test_support
