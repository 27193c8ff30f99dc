// `lumiroll demo` as a person runs it: up, reachable, and gone without a trace after SIGTERM.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>

#include "hosts/control_client/home_screen_client.h"
#include "hosts/device_plumbing/device_install.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/session_bus.h"
#include "preferences_file/keys.h"
#include "testing/child_process.h"
#include "testing/temporary_folder.h"
#include "testing/tmpfs_mount.h"

namespace hosts::demo {
namespace {

using namespace std::chrono_literals;

// A loopback port this process listens on, so nothing else can take it: `port` is 0 when none could be had.
struct HeldPort {
  HeldPort() {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 && listen(fd, 1) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length) == 0) {
      port = ntohs(any.sin_port);
    }
  }
  ~HeldPort() {
    if (fd >= 0) close(fd);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
};

// The binary is looked up beside the deliverables folder: its parent's `bin/lumiroll`.
std::filesystem::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// Whether a process still runs whose command line names `text`.
bool someProcessNames(const std::string& text) {
  // Entries of /proc without a `cmdline`, and processes that end during the walk, read as an empty
  // string and so do not match. The arguments in `cmdline` are separated by NUL bytes, so `text`
  // has to lie within one argument to be found.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

// Every process the demo started has ended once it has: with this test a subreaper, whatever the demo
// left would be a child of ours now.
bool nothingOutlivesTheDemo() {
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    const pid_t got = waitpid(-1, &status, WNOHANG);
    if (got < 0 && errno == ECHILD) return true;
    if (got == 0) std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Ends and reaps every child this process has: with this test a subreaper, what the demo left.
void endLeftChildren() {
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid ...": the name may hold spaces, so read from its closing parenthesis.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state, ppid;
    fields >> state >> ppid;
    if (ppid == parent) kill(std::stoi(pid), SIGKILL);
  }
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// The environment of a demo that must bring its own bus, its temporary folders in `tmp`.
std::vector<std::string> demoEnvironment(const std::filesystem::path& tmp, std::vector<std::string> more = {}) {
  std::vector<std::string> overrides{"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR"};
  const bool ownTmp = std::any_of(more.begin(), more.end(), [](const std::string& e) { return e.rfind("TMPDIR=", 0) == 0; });
  if (!ownTmp) overrides.push_back("TMPDIR=" + tmp.string());
  overrides.insert(overrides.end(), more.begin(), more.end());
  return test_support::ChildProcess::environmentWith(overrides);
}

std::size_t entriesIn(const std::filesystem::path& folder) {
  std::error_code ec;
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder, ec), {}));
}

// Ends the demo however the test ends, an assertion failing included: asked with SIGTERM, as a
// person's Ctrl-C would, it stops its hosts and its bus and removes its device; one that does not end
// is killed with its group, and what it left (its bus runs in a group of its own) is ended too.
struct DemoEnds {
  test_support::ChildProcess& demo;
  ~DemoEnds() {
    if (demo.running()) {
      demo.signal(SIGTERM);
      demo.finish(15s);
    }
    if (demo.running()) demo.signal(SIGKILL);
    demo.finish(5s);
    endLeftChildren();
  }
};

TEST(LiveDemo, StartsItsOwnBusAndBothHostsAndLeavesNothingBehindOnSigterm) {
  ASSERT_TRUE(std::filesystem::exists(program())) << "build the lumiroll target first: " << program();
  // What the demo leaves becomes a child of ours, to be found and ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  test_support::TemporaryFolder tmp;
  // No session bus in sight: the demo must bring its own.
  test_support::ChildProcess demo({program().string(), "demo"},
                                  {.environment = demoEnvironment(tmp.path()), .ownGroup = true});
  const DemoEnds ends{demo};
  ASSERT_TRUE(demo.started());
  demo.readUntil([&] { return demo.out.find("Ctrl-C stops it.") != std::string::npos; }, 30s);
  std::smatch root, url, address;
  const bool up = std::regex_search(demo.out, url, std::regex("open (http://127\\.0\\.0\\.1:[0-9]+/)")) &&
                  std::regex_search(demo.out, root, std::regex("device root  (\\S+)")) &&
                  std::regex_search(demo.out, address, std::regex("a private one, (\\S+)"));
  ASSERT_TRUE(up) << demo.out << demo.err;
  // The matches point into the output, which grows: kept as they are now.
  const std::string deviceRoot = root[1].str(), busAddress = address[1].str();
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(deviceRoot) / "var/mobile/Media/Albums/Travel"));
  EXPECT_TRUE(someProcessNames(deviceRoot));
  // A first visit works: Lumiroll mode has albums for both screens, and the device is unlocked, so
  // the first Lock switches both wallpapers.
  const auto prefs = foundation::plist::readDictionaryFile(std::filesystem::path(deviceRoot) /
                                                           std::filesystem::path(preferences_file::kPath).relative_path());
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->at("albumNameLockscreenLumiroll"), foundation::plist::Value(std::string("Travel")));
  EXPECT_EQ(prefs->at("albumNameHomescreenLumiroll"), foundation::plist::Value(std::string("Family")));
  {
    GMainContext* context = g_main_context_new();
    std::string why;
    auto bus = foundation::SessionBus::connect(context, busAddress, &why);
    EXPECT_TRUE(bus) << why;
    if (bus) {
      control::HomeScreenClient client(*bus, deviceRoot);
      bool unlocked = false;
      for (int i = 0; i < 100 && !unlocked; ++i) {
        auto answer = client.status();
        unlocked = !answer.error && nlohmann::json::parse(answer.value, nullptr, false).value("locked", true) == false;
        if (!unlocked) std::this_thread::sleep_for(50ms);
      }
      EXPECT_TRUE(unlocked) << "the sample device starts locked";
    }
    bus.reset();
    g_main_context_unref(context);
  }

  demo.signal(SIGTERM);
  const std::optional<int> status = demo.finish(15s);
  ASSERT_TRUE(status) << "the demo did not end on SIGTERM";
  EXPECT_EQ(*status, 0) << demo.err;
  EXPECT_FALSE(std::filesystem::exists(deviceRoot));
  EXPECT_FALSE(someProcessNames(deviceRoot)) << "a host of the demo still runs";
  // Its private bus went with it.
  std::string error;
  GMainContext* context = g_main_context_new();
  EXPECT_FALSE(foundation::SessionBus::connect(context, busAddress, &error));
  g_main_context_unref(context);
}

// Each step of the demo failing in turn: the reason is said, the status is 1, and neither its
// temporary device nor its bus nor a host outlives it.
TEST(LiveDemo, EachFailingStepSaysWhyAndLeavesNothingBehind) {
  ASSERT_TRUE(std::filesystem::exists(program())) << "build the lumiroll target first: " << program();
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  test_support::TemporaryFolder folder;
  const std::filesystem::path tmp = folder.path() / "tmp";
  std::filesystem::create_directories(tmp);
  // A device whose library folder is a file: the home-screen host cannot install the tweak there.
  const std::filesystem::path broken = folder.path() / "broken";
  std::filesystem::create_directories(broken);
  std::ofstream(broken / "Library") << "not a folder";
  // A device whose preferences folder is a file: the sample settings cannot be written.
  const std::filesystem::path noSettings = folder.path() / "no-settings";
  std::filesystem::create_directories(noSettings / "var/mobile/Library");
  std::ofstream(noSettings / "var/mobile/Library/Preferences") << "not a folder";
  // A port in use, by this process.
  const HeldPort held;
  ASSERT_GT(held.port, 0);
  const std::string busy = "127.0.0.1:" + std::to_string(held.port);
  // PATH without dbus-daemon, but with what the hosts need from it.
  const std::filesystem::path noBus = folder.path() / "bin";
  std::filesystem::create_directories(noBus);

  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string said;
  };
  const Case cases[] = {
      {"no temporary folder", {}, {"TMPDIR=" + (folder.path() / "nope").string()}, "cannot make a temporary device root"},
      {"no bus to be had", {}, {"PATH=" + noBus.string()}, "no session bus, and cannot start one"},
      {"the settings cannot be written", {"--root", noSettings.string()}, {}, "cannot write the sample device's settings"},
      {"the home-screen host fails", {"--root", broken.string()}, {}, "the home-screen host ended before it came up"},
      {"the port is taken", {"--listen", busy}, {}, "the Settings app ended before it came up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{program().string(), "demo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test_support::ChildProcess demo(args, {.environment = demoEnvironment(tmp, c.environment)});
    ASSERT_TRUE(demo.started());
    EXPECT_EQ(demo.finish(40s), 1) << demo.err;
    EXPECT_NE(demo.err.find("lumiroll demo: " + c.said), std::string::npos) << demo.err;
    EXPECT_EQ(entriesIn(tmp), 0u) << "a temporary device is left in " << tmp;
    EXPECT_TRUE(nothingOutlivesTheDemo()) << "a process the demo started still runs";
  }
}

TEST(LiveDemo, ABusyPortIsNamedWithItsHolderAndABadAddressIsRefusedFirst) {
  std::optional<HeldPort> held(std::in_place);
  ASSERT_GT(held->port, 0);
  const std::string port = std::to_string(held->port);
  test_support::TemporaryFolder root;
  test_support::ChildProcess settings({program().string(), "settings", "--root", root.path().string(), "--listen",
                                       "127.0.0.1:" + port});
  EXPECT_EQ(settings.finish(), 1);
  EXPECT_NE(settings.err.find("lumiroll settings: cannot listen on 127.0.0.1:" + port), std::string::npos) << settings.err;
  EXPECT_NE(settings.err.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << settings.err;
  EXPECT_NE(settings.err.find("--listen 127.0.0.1:0 picks a free port"), std::string::npos) << settings.err;
  held.reset();

  // A bad address is the demo's own usage error, before anything is made.
  test_support::TemporaryFolder tmp;
  test_support::ChildProcess demo({program().string(), "demo", "--listen", "abc"}, {.environment = demoEnvironment(tmp.path())});
  EXPECT_EQ(demo.finish(), 2);
  EXPECT_EQ(demo.err.rfind("lumiroll demo: 'abc' is no HOST:PORT\nusage: lumiroll demo ", 0), 0u) << demo.err;
  EXPECT_EQ(demo.err.find("did not come up"), std::string::npos) << demo.err;
  EXPECT_EQ(entriesIn(tmp.path()), 0u);
}

// A full temporary folder: the sample albums cannot be written, and what was written goes.
TEST(LiveDemo, AFullTemporaryFolderLeavesNothingBehind) {
  test_support::TemporaryFolder folder;
  test_support::TmpfsMount full(folder.path(), "64k", 0);
  if (!full.why().empty()) GTEST_SKIP() << full.why();
  test_support::ChildProcess demo({program().string(), "demo"}, {.environment = demoEnvironment(folder.path())});
  EXPECT_EQ(demo.finish(40s), 1) << demo.err;
  EXPECT_NE(demo.err.find("the temporary device is removed"), std::string::npos) << demo.err;
  EXPECT_EQ(entriesIn(folder.path()), 0u);
}

// Ctrl-C at the terminal reaches the whole foreground group: the private bus, in a group of its own,
// is still there to be stopped by the demo, and its socket goes with it.
TEST(LiveDemo, CtrlCLeavesNoBusSocket) {
  test_support::TemporaryFolder tmp;
  test_support::ChildProcess demo({program().string(), "demo"},
                                  {.environment = demoEnvironment(tmp.path()), .ownGroup = true});
  std::smatch address;
  ASSERT_TRUE(demo.readUntil([&] { return demo.out.find("Ctrl-C stops it.") != std::string::npos; }, 30s)) << demo.err;
  ASSERT_TRUE(std::regex_search(demo.out, address, std::regex("a private one, unix:path=([^,\\s]+)"))) << demo.out;
  ASSERT_TRUE(std::filesystem::exists(address[1].str()));
  ASSERT_EQ(kill(-demo.pid(), SIGINT), 0);
  EXPECT_EQ(demo.finish(), 0) << demo.err;
  EXPECT_FALSE(std::filesystem::exists(address[1].str())) << "the bus's socket is left";
  EXPECT_EQ(entriesIn(tmp.path()), 0u);
}

}  // namespace
}  // namespace hosts::demo
