// The device as two real processes on a private bus: the home-screen host (`lumiroll springboard`),
// the Settings app host (`lumiroll settings-run --bus`) and the control commands, each a child
// process of its own, as a person runs them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/device_install.h"
#include "hosts/demo/sample_photos.h"
#include "testing/private_bus.h"
#include "testing/temporary_folder.h"

namespace hosts::control {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

std::filesystem::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// A child process of `lumiroll` with the bus's address in its environment.
class Process {
 public:
  Process(const test_support::PrivateBus& bus, const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> words{program().string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = bus.childEnvironment(environ);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, errors_}) {
      if (fd >= 0) close(fd);
    }
  }

  void send(const std::string& text) { ASSERT_EQ(write(input_, text.data(), text.size()), ssize_t(text.size())); }
  void closeInput() {
    close(input_);
    input_ = -1;
  }
  // Reads both outputs to their end and waits for the exit status; none after `limit`.
  std::optional<int> finish(std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_ >= 0 || errors_ >= 0) {
      pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms || poll(fds, 2, static_cast<int>(left.count())) <= 0) return std::nullopt;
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
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out, err;

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1;
};

struct Ran {
  std::optional<int> status;
  std::string out, err;
};

class TwoProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(program())) << "build the lumiroll target first: " << program();
    ASSERT_TRUE(bus_.started());
    ASSERT_FALSE(demo::writeSampleAlbums(root_ / "var/mobile/Media/Albums", {{"Travel", 2}, {"Family", 1}}));
  }

  // Runs a short-lived command to its end, its input given whole.
  Ran run(const std::vector<std::string>& args, const std::string& input = "") {
    Process p(bus_, args);
    if (!input.empty()) p.send(input);
    p.closeInput();
    Ran ran;
    ran.status = p.finish();
    ran.out = p.out;
    ran.err = p.err;
    return ran;
  }
  Ran control(const std::string& command, std::vector<std::string> more = {}) {
    std::vector<std::string> args{command, "--root", root()};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }
  // The host's status once `done` holds of it, polled; the last one seen otherwise.
  Json statusWhen(const std::function<bool(const Json&)>& done) {
    Json status;
    for (int i = 0; i < 100; ++i) {
      Ran ran = control("status");
      if (ran.status == 0) {
        status = Json::parse(ran.out, nullptr, false);
        if (done(status)) return status;
      }
      std::this_thread::sleep_for(50ms);
    }
    return status;
  }
  // Starts the home-screen host and waits until it answers on the bus.
  std::unique_ptr<Process> startHost() {
    auto host = std::make_unique<Process>(bus_,
                                          std::vector<std::string>{"springboard", "--root", root(), "--seed", "1"});
    statusWhen([](const Json& s) { return s.is_object(); });
    return host;
  }
  std::string root() const { return root_.path().string(); }

  test_support::TemporaryFolder root_;
  test_support::PrivateBus bus_;
};

TEST_F(TwoProcessesTest, ASettingReachesTheHostALockSwitchesAndTheTogglesWriteShowsOnTheSettingsPage) {
  auto host = startHost();
  const std::string canonical = std::filesystem::canonical(root_.path()).string();

  // The Settings app, another process, chooses the albums; its posts reach the home screen.
  Ran settings = run({"settings-run", "--root", root(), "--bus"},
                     "tap lumirollSettings\nwait\nset albumNamesLockscreenLumiroll Travel\n"
                     "set albumNamesHomescreenLumiroll Family\n");
  ASSERT_EQ(settings.status, 0) << settings.err;
  Json status = statusWhen([](const Json& s) {
    return s["lumiroll"]["albumNameLockscreenLumiroll"] == "Travel" && s["lumiroll"]["albumNameHomescreenLumiroll"] == "Family";
  });
  ASSERT_EQ(status["lumiroll"]["albumNameLockscreenLumiroll"], "Travel") << status.dump();
  EXPECT_TRUE(status["lockScreen"].is_null());

  // Nothing switches before the first unlock; a lock then switches both screens, answered once done.
  ASSERT_EQ(control("unlock").status, 0);
  Ran lock = control("lock");
  ASSERT_EQ(lock.status, 0) << lock.err;
  status = statusWhen([](const Json&) { return true; });
  const std::string lockFile = canonical + "/var/mobile/Library/SpringBoard/LockBackground.jpg";
  EXPECT_EQ(status["lockScreen"], (Json{{"album", "Travel"}, {"photo", "IMG_0001.jpg"}, {"file", lockFile}}));
  EXPECT_EQ(status["homeScreen"]["album"], "Family");
  EXPECT_GT(std::filesystem::file_size(lockFile), 1000u);
  Ran stats = run({"image-stats", lockFile});
  EXPECT_EQ(stats.status, 0) << stats.err;

  // The Activator toggle writes the file in the home-screen process; the page shows it on its next read.
  ASSERT_EQ(control("activator", {"com.dervaki.lumirollevent.togglelumirollenabled"}).status, 0);
  Ran page = run({"settings-run", "--root", root(), "--bus"}, "tap lumirollSettings\ndump\n");
  ASSERT_EQ(page.status, 0) << page.err;
  const Json dumped = Json::parse(page.out.substr(0, page.out.find('\n')), nullptr, false);
  ASSERT_TRUE(dumped.is_object()) << page.out;
  bool shown = false;
  for (const Json& row : dumped["rows"]) {
    if (row["id"] == "lumirollEnabled") {
      EXPECT_EQ(row["value"], false);
      shown = true;
    }
  }
  EXPECT_TRUE(shown) << page.out;

  host->send("quit\n");
  EXPECT_EQ(host->finish(), 0) << host->err;
  EXPECT_NE(host->out.find("\"event\":\"wallpaper\",\"screen\":2,\"album\":\"Travel\""), std::string::npos) << host->out;
  // Its first line says where it is reached.
  const Json first = Json::parse(host->out.substr(0, host->out.find('\n')), nullptr, false);
  EXPECT_EQ(first["event"], "control");
  EXPECT_EQ(first["root"], canonical);
}

TEST_F(TwoProcessesTest, OneHostPerRootAndNoHostIsAClearError) {
  const std::string canonical = std::filesystem::canonical(root_.path()).string();
  Ran none = control("lock");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "lumiroll lock: no home-screen host runs for " + canonical + "\n");

  auto host = startHost();
  Ran second = run({"springboard", "--root", root()});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "lumiroll springboard: a home-screen host already runs for " + canonical + "\n");
  // As the user service and the autostart entry start it: the host that is not needed ends well, so
  // the service manager does not start it again.
  Ran unneeded = run({"springboard", "--root", root(), "--unless-running"});
  EXPECT_EQ(unneeded.status, 0);
  EXPECT_EQ(unneeded.err, second.err);
  // The first host is untouched and still answers.
  EXPECT_EQ(control("legibility").status, 0);

  // Without --bus, the Settings app keeps its posts to itself: the host's snapshot stays as it was.
  ASSERT_EQ(run({"settings-run", "--root", root()}, "tap lumirollSettings\nset shuffleLumiroll on\n").status, 0);
  EXPECT_EQ(statusWhen([](const Json&) { return true; })["lumiroll"]["shuffleLumiroll"], false);

  // A host that ends gives its root back.
  host->send("quit\n");
  EXPECT_EQ(host->finish(), 0) << host->err;
  Ran after = control("status");
  EXPECT_EQ(after.status, 1);
  EXPECT_EQ(after.err, "lumiroll status: no home-screen host runs for " + canonical + "\n");
}

}  // namespace
}  // namespace hosts::control
