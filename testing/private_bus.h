// For tests: a private session bus of their own (a `dbus-daemon` child), so processes and
// connections of a test meet only each other. The test fails at once when the daemon cannot start.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/bus_daemon.h"

namespace test_support {

class PrivateBus {
 public:
  PrivateBus() {
    std::string error;
    daemon_ = foundation::BusDaemon::start(&error);
    EXPECT_TRUE(daemon_) << "cannot start a private bus: " << error;
  }
  bool started() const { return daemon_ != nullptr; }
  std::string address() const { return daemon_ ? daemon_->address() : std::string(); }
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
};

}  // namespace test_support
