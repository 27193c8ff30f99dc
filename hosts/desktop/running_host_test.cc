/*
 * Checks the cgroup parsing on fixed texts, the user manager check on a temporary folder, and the
 * owner lookup on a private bus. In the lookup test this process itself takes the control name, so
 * the expected process id is known without starting a host.
 */
#include "hosts/desktop/running_host.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hosts/control_server/home_screen_control.h"
#include "platform/foundation/darwin_bus_transport.h"
#include "platform/foundation/glib_run_loop.h"
#include "testing/private_bus.h"
#include "testing/temporary_folder.h"

namespace hosts::desktop_host {
namespace {

// Each row pairs a whole cgroup text with the exact sentence expected. The rows cover the order of
// the checks in startedByOf: the app's own unit, an autostart unit, another unit, then the
// fallback.
TEST(RunningHost, WhatStartedAHostIsReadFromItsCgroup) {
  const struct {
    const char* cgroup;
    const char* startedBy;
  } cases[] = {
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/lumiroll.service\n",
       "the user service lumiroll.service"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-lumiroll@autostart.service\n",
       "the session's autostart, run by systemd as app-lumiroll@autostart.service"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/other.service\n", "the unit other.service"},
      // A terminal's scope, a session without systemd's user manager, a process outside any cgroup.
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope\n",
       "no service: the session's autostart entry, or a terminal"},
      {"0::/user.slice/user-1000.slice/session-2.scope\n", "no service: the session's autostart entry, or a terminal"},
      {"", "no service: the session's autostart entry, or a terminal"},
      // cgroup v1: one line per hierarchy.
      {"12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/lumiroll.service\n",
       "the user service lumiroll.service"},
  };
  for (const auto& c : cases) EXPECT_EQ(startedByOf(c.cgroup), c.startedBy) << c.cgroup;
}

TEST(RunningHost, AUserManagerIsOneWhosePrivateSocketListens) {
  test_support::TemporaryFolder runtime;
  const std::string dir = runtime.path().string();
  EXPECT_FALSE(userManagerRuns(nullptr));
  EXPECT_FALSE(userManagerRuns(""));
  EXPECT_FALSE(userManagerRuns(dir.c_str()));
  std::filesystem::create_directories(runtime.path() / "systemd");
  // A regular file at the right path must still be refused, so existence alone is not enough.
  std::ofstream(runtime.path() / "systemd" / "private") << "not a socket";
  EXPECT_FALSE(userManagerRuns(dir.c_str()));
  // bind fails on a path that exists, so the plain file has to go first.
  std::filesystem::remove(runtime.path() / "systemd" / "private");

  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (runtime.path() / "systemd" / "private").string();
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  // copy writes no terminating zero; the zeroed address supplies it, and the size check above
  // leaves room for it.
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // bind alone creates the socket file that stat finds, so the test needs no listen call.
  EXPECT_TRUE(userManagerRuns(dir.c_str()));
  close(listener);
}

TEST(RunningHost, TheOwnerOfTheRootsControlNameIsTheHost) {
  test_support::PrivateBus daemon;
  foundation::GlibRunLoop loop;
  std::string error;
  auto bus = foundation::SessionBus::connect(loop.context(), daemon.address(), &error);
  ASSERT_TRUE(bus) << error;
  test_support::TemporaryFolder root;
  // Before the control starts nobody owns the name, so the lookup gives no host.
  EXPECT_FALSE(runningHost(*bus, root.path()));

  auto control = control::HomeScreenControl::start(
      *bus, foundation::canonicalDeviceRoot(root.path()),
      {[](const home_screen::Command&) { return std::optional<std::string>(); }, [] { return std::string("{}"); }},
      &error);
  // From here the name is held through this process's own bus connection, and `control` stays in
  // scope during the lookup.
  ASSERT_TRUE(control) << error;
  const auto host = runningHost(*bus, root.path());
  ASSERT_TRUE(host);
  EXPECT_EQ(host->pid, getpid());
  // The text depends on where the test is run from, so only its presence can be checked.
  EXPECT_FALSE(host->startedBy.empty());
}

}  // namespace
}  // namespace hosts::desktop_host
