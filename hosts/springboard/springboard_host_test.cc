#include "hosts/springboard/springboard_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/device_install.h"
#include "hosts/common/event_stream.h"
#include "hosts/demo/sample_photos.h"
#include "platform/foundation/time_of_day.h"
#include "testing/temporary_folder.h"

extern char** environ;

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
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int in[2], outPipe[2], errPipe[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    input_ = in[1];
    output_ = outPipe[0];
    errors_ = errPipe[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, errors_}) {
      if (fd >= 0) close(fd);
    }
  }

  void signal(int number) { kill(pid_, number); }
  void send(const std::string& lines) { ASSERT_EQ(write(input_, lines.data(), lines.size()), ssize_t(lines.size())); }
  void closeInput() {
    close(input_);
    input_ = -1;
  }
  // Reads what the child prints until `done` holds of its output; false when that takes longer than
  // `limit` or the outputs end first.
  bool readUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(out)) {
      if (!pump(deadline)) return false;
    }
    return true;
  }
  // Reads both outputs to their end and waits for the exit; none when that takes longer than `limit`.
  std::optional<int> finish(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_ >= 0 || errors_ >= 0) {
      if (!pump(deadline)) return std::nullopt;
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out, err;

 private:
  // One wait for either output; false at the deadline or when both have ended.
  bool pump(std::chrono::steady_clock::time_point deadline) {
    pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
    if (output_ < 0 && errors_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms || poll(fds, 2, static_cast<int>(left.count())) <= 0) return false;
    int* ends[2] = {&output_, &errors_};
    std::string* into[2] = {&out, &err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(*ends[i]);
        *ends[i] = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1;
};

std::filesystem::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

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
    EXPECT_EQ(err, "lumiroll springboard: line 2: " + std::string(c.error) + ": " + c.line + "\n");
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
    EXPECT_EQ(child.err, "");
  }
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
  EXPECT_EQ(child.err, "");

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
