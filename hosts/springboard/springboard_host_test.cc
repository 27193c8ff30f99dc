#include "hosts/springboard/springboard_host.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/demo/sample_photos.h"
#include "hosts/device_plumbing/device_install.h"
#include "hosts/device_plumbing/event_stream.h"
#include "platform/foundation/time_of_day.h"
#include "testing/child_process.h"
#include "testing/temporary_folder.h"


namespace hosts::springboard_host {
namespace {

using namespace std::chrono_literals;

std::vector<Json> parseEvents(const std::string& out) {
  std::vector<Json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) events.push_back(Json::parse(line));
  return events;
}

std::optional<SpringboardOptions> parseSpringboardArguments(const std::vector<std::string>& args, std::string* error) {
  SpringboardOptions o;
  ParsedArgs parsed = parseArgs(springboardCommandLine(o), args);
  *error = parsed.error;
  if (!parsed.error.empty() || parsed.help) return std::nullopt;
  return o;
}

std::size_t countEvents(const std::vector<Json>& events, const std::string& name) {
  return std::count_if(events.begin(), events.end(), [&](const Json& e) { return e["event"] == name; });
}

TEST(SpringboardArguments, TheHostsOptionsWithoutAClock) {
  std::string error;
  auto o = parseSpringboardArguments({"--root", "r", "--create-root", "--photos", "p", "--seed", "3", "--bundle-id", "com.apple.Preferences",
                                      "--screen", "1242x2208", "--no-activator"},
                                     &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->root, "r");
  EXPECT_EQ(o->photos, std::filesystem::path("p"));
  EXPECT_EQ(o->seed, 3u);
  EXPECT_EQ(o->bundleIdentifier, "com.apple.Preferences");
  EXPECT_EQ(o->screen, (imaging::Size{1242, 2208}));
  EXPECT_FALSE(o->activator);
  EXPECT_FALSE(parseSpringboardArguments({"--root", "r", "--clock", "2026-01-05T08:00"}, &error));
  EXPECT_EQ(error, "unknown option '--clock'");
  // Without --root the host runs on the user's own device root (see hosts/desktop).
  auto user = parseSpringboardArguments({"--seed", "3"}, &error);
  ASSERT_TRUE(user) << error;
  EXPECT_FALSE(user->desktop.rootGiven);
}

// `lumiroll springboard` as a child process, fed as a user would, in real time.
class Child : public test_support::ChildProcess {
 public:
  // Without a session bus, so that only standard input reaches it, as on a machine with none.
  explicit Child(const std::vector<std::string>& args)
      : ChildProcess(args, {.environment = environmentWith({"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR"})}) {}
  // Reads what the child prints until `done` holds of its output; false when that takes longer than `limit`.
  bool readUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
    return ChildProcess::readUntil([&] { return done(out); }, limit);
  }
};

std::filesystem::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// What a host without a session bus says, once, before anything else.
const std::string kNoBus =
    "lumiroll springboard: no session bus: DBUS_SESSION_BUS_ADDRESS is not set and no desktop session provides one: "
    "lock, unlock, legibility, activator and status will not reach this host, only its standard input\n";

// The tweak loads once per process, so every run of the host is a process of its own.
struct SpringboardRunTest : ::testing::Test {
  test_support::TemporaryFolder root;

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(program())) << "build the lumiroll target first: " << program();
    ASSERT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 2}}));
  }
  // Runs the host on the whole input at once; its status, or none when it does not end in time.
  std::optional<int> run(const std::string& input, std::string* out, std::string* err) {
    Child child({program().string(), "springboard", "--root", root.path().string(), "--seed", "1"});
    child.send(input);
    child.closeInput();
    std::optional<int> status = child.finish(5s);
    *out = child.out;
    *err = child.err;
    return status;
  }
};

TEST_F(SpringboardRunTest, TheEndOfInputOrQuitComesAfterTheWorkInHand) {
  const char* const endings[] = {"lock\nquit\n", "lock\nquit\nstate\n"};
  for (const char* ending : endings) {
    const std::string input = std::string("set albumNameLockscreenLumiroll string Travel\n"
                                          "post com.dervaki.lumiroll/reloadLumirollSettings\nunlock\n") +
                              ending;
    std::string out, err;
    ASSERT_EQ(run(input, &out, &err), 0) << ending << "\n" << err;
    const std::vector<Json> events = parseEvents(out);
    EXPECT_EQ(countEvents(events, "wallpaper"), 1u) << ending << "\n" << out;  // the lock's walk finished
    EXPECT_EQ(countEvents(events, "state"), 0u) << "nothing runs after quit";
  }
}

TEST_F(SpringboardRunTest, ABadOrRefusedLineIsReportedAndSkipped) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"lock twice", "lock takes no argument"},
      {"advance 5m", "advance needs the simulator's virtual clock; here time passes by itself"},
      {"launch", "the home screen has launched already"},
      {"quit now", "quit takes no argument"},
      {"wait", "unknown command 'wait'"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(run("state\n" + std::string(c.line) + "\nstate\nquit\n", &out, &err), 0) << c.line;
    EXPECT_EQ(err, kNoBus + "lumiroll springboard: line 2: " + std::string(c.error) + ": " + c.line + "\n");
    EXPECT_EQ(countEvents(parseEvents(out), "state"), 2u) << c.line;
  }
}

// Without input from the start, or after its end, the host runs until a signal, then ends cleanly
// once the work in hand has run.
TEST_F(SpringboardRunTest, TheEndOfInputLeavesItRunningUntilASignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    Child child({program().string(), "springboard", "--root", root.path().string(), "--seed", "1"});
    child.send("set albumNameLockscreenLumiroll string Travel\npost com.dervaki.lumiroll/reloadLumirollSettings\n"
               "unlock\nlock\n");
    child.closeInput();
    ASSERT_TRUE(child.readUntil([](const std::string& out) { return out.find(R"("event":"wallpaper")") != std::string::npos; },
                                5s))
        << child.out << child.err;
    EXPECT_FALSE(child.finish(300ms)) << "ended with its input";
    child.signal(signal);
    const std::optional<int> status = child.finish(5s);
    ASSERT_TRUE(status) << "no end after signal " << signal;
    EXPECT_EQ(*status, 0) << child.err;
    EXPECT_EQ(child.err, kNoBus);
  }
}

// Bus or none, a second host of the root is refused (with --unless-running, at status 0).
TEST_F(SpringboardRunTest, ASecondHostOfTheRootIsRefusedWithoutABus) {
  Child first({program().string(), "springboard", "--root", root.path().string()});
  // Up once it has said that it runs without a bus.
  ASSERT_TRUE(first.ChildProcess::readUntil([&] { return first.err == kNoBus; }, 5s)) << first.err;
  const std::string refused = "lumiroll springboard: a home-screen host already runs for " +
                              std::filesystem::canonical(root.path()).string() + "\n";
  for (const bool unlessRunning : {false, true}) {
    std::vector<std::string> args{program().string(), "springboard", "--root", root.path().string()};
    if (unlessRunning) args.push_back("--unless-running");
    Child second(args);
    second.closeInput();
    EXPECT_EQ(second.finish(5s), unlessRunning ? 0 : 1);
    EXPECT_EQ(second.err, refused);
  }
  first.send("quit\n");
  EXPECT_EQ(first.finish(5s), 0);
  EXPECT_EQ(first.err, kNoBus);
}

// A smoke test on the wall clock; the exact sequence of firings is the simulator's scenario
// one_second_interval, on the virtual clock.
TEST(HostsSpringboard, ALockAndAOneSecondIntervalSwitchOnTheRealClock) {
  ASSERT_TRUE(std::filesystem::exists(program())) << "build the lumiroll target first: " << program();
  test_support::TemporaryFolder root;
  ASSERT_FALSE(demo::writeSampleAlbums(root / "var/mobile/Media/Albums", {{"Travel", 3}}));
  Child child({program().string(), "springboard", "--root", root.path().string(), "--seed", "1"});
  child.send(
      "set albumNameLockscreenLumiroll string Travel\n"
      "set albumNameLockscreenTempovue string Travel\n"
      "post com.dervaki.lumiroll/reloadLumirollSettings\n"
      "unlock\n"
      "lock\n"
      "set tempovueTime string 1\n"
      "set tempovueEnabled bool true\n"
      "post com.dervaki.lumiroll/reloadTempovueSettings\n");
  // Waits for the first firing's switch: a wallpaper after a "fired".
  ASSERT_TRUE(child.readUntil(
      [](const std::string& out) {
        const std::size_t fired = out.find(R"("action":"fired")");
        return fired != std::string::npos && out.find(R"("event":"wallpaper")", fired) != std::string::npos;
      },
      5s))
      << child.out << child.err;
  child.send("quit\n");
  child.closeInput();
  const std::optional<int> status = child.finish(5s);
  ASSERT_TRUE(status) << "no exit; output so far:\n" << child.out << child.err;
  EXPECT_EQ(*status, 0) << child.err;
  EXPECT_EQ(child.err, kNoBus);

  const std::vector<Json> events = parseEvents(child.out);
  ASSERT_FALSE(events.empty());
  // The lock, before any timer: the lock screen from the album, in album order.
  EXPECT_EQ(events[0]["event"], "wallpaper") << child.out;
  EXPECT_EQ(events[0]["screen"], 2);
  EXPECT_EQ(events[0]["asset"], "IMG_0001.jpg");
  // The firing comes on the wall clock no earlier than the one-second arming's fire date.
  std::optional<foundation::TimePoint> due;
  for (const Json& e : events) {
    if (e["event"] != "timer") continue;
    if (e["action"] == "armed") due = foundation::parseLocalTimestamp(e["fire"].get<std::string>());
    if (e["action"] == "fired") {
      ASSERT_TRUE(due);
      EXPECT_GE(foundation::parseLocalTimestamp(e["t"].get<std::string>()), due) << e;
      break;
    }
  }
}

}  // namespace
}  // namespace hosts::springboard_host
