// On a bus that admits other users, another user's process that takes a device root's name first is
// not believed by the clients, and the real host says who squats it. Needs root, to run the squatter
// as another user.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "hosts/control_client/control_interface.h"
#include "hosts/control_client/home_screen_client.h"
#include "hosts/control_server/home_screen_control.h"
#include "platform/foundation/bus_daemon.h"
#include "platform/foundation/darwin_bus_transport.h"
#include "platform/foundation/glib_run_loop.h"
#include "testing/child_process.h"
#include "testing/temporary_folder.h"

namespace hosts::control {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kOtherUser = 65534;  // nobody

// Any user may connect and own any name.
constexpr const char* kOpenBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

TEST(SquattedName, AnotherUsersOwnerIsNotBelievedAndTheHostNamesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  test_support::TemporaryFolder folder;
  chmod(folder.path().c_str(), 0777);
  const std::filesystem::path root = folder.path() / "device";
  std::filesystem::create_directories(root);
  chmod(root.c_str(), 0777);
  std::string config = kOpenBusConfig;
  config.replace(config.find("@DIR@"), 5, folder.path().string());
  std::ofstream(folder.path() / "bus.conf") << config;
  std::string error;
  auto daemon = foundation::BusDaemon::start(&error, 10s, (folder.path() / "bus.conf").string());
  ASSERT_TRUE(daemon) << error;
  // The socket the daemon made must be reachable by the other user.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) chmod(entry.path().c_str(), 0777);

  // The squatter: another user's process that owns the root's name. A system program, so that it
  // runs wherever the build lies (a build folder the other user cannot enter, say).
  const std::string user = std::to_string(kOtherUser);
  const std::string squat =
      "import sys\n"
      "from gi.repository import Gio, GLib\n"
      "bus = Gio.DBusConnection.new_for_address_sync(sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT"
      " | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)\n"
      "bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',"
      " GLib.Variant('(su)', (sys.argv[2], 4)), None, 0, -1, None)\n"
      "GLib.MainLoop().run()\n";
  test_support::ChildProcess squatter(
      {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "/usr/bin/python3", "-c", squat,
       daemon->address(), busNameForRoot(foundation::canonicalDeviceRoot(root))},
      {.environment = std::vector<std::string>{"HOME=/nonexistent"}});
  ASSERT_TRUE(squatter.started());

  foundation::GlibRunLoop loop;
  auto bus = foundation::SessionBus::connect(loop.context(), daemon->address(), &error);
  ASSERT_TRUE(bus) << error;
  HomeScreenClient client(*bus, root);
  HomeScreenClient::Answer answer;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  do {
    std::this_thread::sleep_for(100ms);
    answer = client.status();
  } while (answer.error && answer.error->starts_with("no home-screen host") && std::chrono::steady_clock::now() < deadline);
  ASSERT_TRUE(answer.error) << "believed another user's host: " << answer.value;
  EXPECT_NE(answer.error->find("uid " + std::to_string(kOtherUser)), std::string::npos) << *answer.error;
  EXPECT_NE(answer.error->find("not believed"), std::string::npos) << *answer.error;
  EXPECT_TRUE(client.lock().error);

  auto control = HomeScreenControl::start(*bus, foundation::canonicalDeviceRoot(root), {}, &error);
  EXPECT_FALSE(control);
  EXPECT_NE(error.find("uid " + std::to_string(kOtherUser)), std::string::npos) << error;
  EXPECT_NE(error.find("pid " + std::to_string(squatter.pid())), std::string::npos) << error;
}

}  // namespace
}  // namespace hosts::control
