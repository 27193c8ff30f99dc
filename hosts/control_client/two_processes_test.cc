// The device as two real processes on a private bus: the home-screen host (`lumiroll springboard`),
// the Settings app host (`lumiroll settings-run --bus`) and the control commands, each a child
// process of its own, as a person runs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/demo/sample_photos.h"
#include "hosts/device_plumbing/device_install.h"
#include "testing/child_process.h"
#include "testing/private_bus.h"
#include "testing/temporary_folder.h"

extern char** environ;

namespace hosts::control {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

std::filesystem::path program() { return deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// A child process of `lumiroll` with the bus's address in its environment.
class Process : public test_support::ChildProcess {
 public:
  Process(const test_support::PrivateBus& bus, const std::vector<std::string>& args)
      : ChildProcess(withProgram(args), {.environment = bus.childEnvironment(environ)}) {
    EXPECT_TRUE(started()) << program();
  }

 private:
  static std::vector<std::string> withProgram(const std::vector<std::string>& args) {
    std::vector<std::string> words{program().string()};
    words.insert(words.end(), args.begin(), args.end());
    return words;
  }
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

  // Nothing switches before the first unlock, and the status says why; a lock then switches both
  // screens, answered once done.
  ASSERT_EQ(control("lock").status, 0);
  status = statusWhen([](const Json&) { return true; });
  EXPECT_EQ(status["lastTrigger"]["trigger"], "lock") << status.dump();
  EXPECT_EQ(status["lastTrigger"]["wallpapers"], 0);
  EXPECT_EQ(status["lastTrigger"]["reason"]["code"], "not-ready");
  EXPECT_EQ(status["unchanged"]["lock"]["code"], "not-ready");
  EXPECT_EQ(status["unchanged"]["tempovue"]["code"], "tempovue-off");
  const Ran text = control("status", {"--text"});
  EXPECT_NE(text.out.find("a lock now       changes nothing: The photo library opens at the first unlock"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("last trigger     lock at "), std::string::npos) << text.out;
  ASSERT_EQ(control("unlock").status, 0);
  Ran lock = control("lock");
  ASSERT_EQ(lock.status, 0) << lock.err;
  status = statusWhen([](const Json&) { return true; });
  EXPECT_EQ(status["lastTrigger"]["wallpapers"], 2) << status.dump();
  EXPECT_TRUE(status["lastTrigger"]["reason"].is_null());
  EXPECT_TRUE(status["unchanged"]["lock"].is_null());
  // The next lock takes Travel's second photo; Family has one, so it comes again.
  EXPECT_EQ(status["next"]["lumiroll"]["lockScreen"], (Json{{"album", "Travel"}, {"photo", "IMG_0002.jpg"}, {"index", 1}}));
  EXPECT_EQ(status["next"]["lumiroll"]["homeScreen"]["photo"], "IMG_0001.jpg");
  EXPECT_TRUE(status["next"]["tempovue"]["lockScreen"].is_null());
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

// Commands fired at once, as five gestures in a row or a script in a loop send them: every toggle
// and every switch is its own call, run and answered on its own.
TEST_F(TwoProcessesTest, ActionsFiredAtOnceAreEachRunNoneJoinedToAnother) {
  auto host = startHost();
  ASSERT_EQ(run({"settings-run", "--root", root(), "--bus"},
                "tap lumirollSettings\nwait\nset albumNamesLockscreenLumiroll Travel\n").status, 0);
  statusWhen([](const Json& s) { return s["lumiroll"]["albumNameLockscreenLumiroll"] == "Travel"; });
  ASSERT_EQ(control("unlock").status, 0);
  const auto fiveAtOnce = [&](const std::string& listener) {
    std::vector<std::unique_ptr<Process>> calls;
    for (int i = 0; i < 5; ++i) {
      calls.push_back(std::make_unique<Process>(bus_, std::vector<std::string>{"activator", "--root", root(), listener}));
    }
    for (auto& call : calls) EXPECT_EQ(call->finish(), 0) << call->err;
  };
  const auto enabled = [&] {
    Ran page = run({"settings-run", "--root", root()}, "tap lumirollSettings\ndump\n");
    const Json dumped = Json::parse(page.out.substr(0, page.out.find('\n')), nullptr, false);
    for (const Json& row : dumped.value("rows", Json::array())) {
      if (row["id"] == "lumirollEnabled") return std::optional<bool>(row["value"].get<bool>());
    }
    return std::optional<bool>();
  };
  // Five flips each round: the file ends the other way every time (a lost flip in any round shows).
  const std::optional<bool> before = enabled();
  ASSERT_TRUE(before);
  for (int round = 1; round <= 3; ++round) {
    fiveAtOnce("com.dervaki.lumirollevent.togglelumirollenabled");
    EXPECT_EQ(enabled(), round % 2 ? !*before : *before) << "after round " << round;
  }
  fiveAtOnce("com.dervaki.lumirollevent.switchlockscreenwallpaper");
  host->send("quit\n");
  EXPECT_EQ(host->finish(), 0) << host->err;
  EXPECT_EQ(host->count("\"event\":\"wallpaper\",\"screen\":2"), 5u) << host->out << host->err;
  EXPECT_EQ(host->count("\"listener\":\"com.dervaki.lumirollevent.togglelumirollenabled\""), 15u);
}

// Without --root, the control commands talk to the user's own device, the one `lumiroll springboard`
// runs by default.
TEST_F(TwoProcessesTest, WithoutARootTheCommandsReachTheUsersOwnDevice) {
  const std::filesystem::path data = root_ / "data";
  std::vector<std::string> env = bus_.childEnvironment(environ);
  for (const std::string& e : {"XDG_DATA_HOME=" + data.string(), "HOME=" + root_.path().string(),
                               "XDG_CONFIG_HOME=" + (root_ / "config").string(), std::string("XDG_CURRENT_DESKTOP=")}) {
    env.push_back(e);
  }
  const auto command = [&](const std::vector<std::string>& args) {
    std::vector<std::string> words{program().string()};
    words.insert(words.end(), args.begin(), args.end());
    return std::make_unique<test_support::ChildProcess>(words, test_support::ChildProcess::Options{.environment = env});
  };
  auto host = command({"springboard", "--desktop", "files"});
  Json status;
  for (int i = 0; i < 100 && !status.is_object(); ++i) {
    auto ask = command({"status"});
    if (ask->finish() == 0) status = Json::parse(ask->out, nullptr, false);
    if (!status.is_object()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(status.is_object()) << host->err;
  EXPECT_EQ(status["root"], std::filesystem::canonical(data / "lumiroll" / "device").string());
  EXPECT_EQ(command({"lock"})->finish(), 0);
  host->send("quit\n");
  EXPECT_EQ(host->finish(), 0) << host->err;
}

TEST_F(TwoProcessesTest, AWallpaperThatCannotBeWrittenFailsTheCallWithTheReasonAndIsAnEvent) {
  // Temporaries a killed host left are gone once the next one has started, also when their pid runs
  // again (here pid 1); one a live writer holds (its lock, taken here) stays.
  const auto folder = root_.path() / "var/mobile/Library/SpringBoard";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / ".LockBackground.jpg.tmp-999999999-7") << "left by a killed host";
  std::ofstream(folder / ".LockBackground.jpg.tmp-1-7") << "left by a killed host whose pid is in use again";
  std::ofstream(folder / ".HomeBackground.jpg.tmp-2-0") << "being written";
  const int held = ::open((folder / ".HomeBackground.jpg.tmp-2-0").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  std::this_thread::sleep_for(200ms);  // past the moment a just-made temporary is given to take its lock
  auto host = startHost();
  EXPECT_FALSE(std::filesystem::exists(folder / ".LockBackground.jpg.tmp-999999999-7"));
  EXPECT_FALSE(std::filesystem::exists(folder / ".LockBackground.jpg.tmp-1-7"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".HomeBackground.jpg.tmp-2-0"));
  ::close(held);
  std::filesystem::remove(folder / ".HomeBackground.jpg.tmp-2-0");
  ASSERT_EQ(run({"settings-run", "--root", root(), "--bus"},
                "tap lumirollSettings\nwait\nset albumNamesLockscreenLumiroll Travel\n").status, 0);
  statusWhen([](const Json& s) { return s["lumiroll"]["albumNameLockscreenLumiroll"] == "Travel"; });
  ASSERT_EQ(control("unlock").status, 0);
  // The wallpapers' folder cannot take a file, whoever runs: a file stands in its place.
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  Ran lock = control("lock");
  EXPECT_EQ(lock.status, 1);
  EXPECT_NE(lock.err.find("lumiroll lock: cannot "), std::string::npos) << lock.err;
  EXPECT_NE(lock.err.find("SpringBoard"), std::string::npos) << lock.err;
  // The status says why that lock changed nothing: what failed, not the checks that passed.
  const Json failed = statusWhen([](const Json&) { return true; })["lastTrigger"];
  EXPECT_EQ(failed["wallpapers"], 0) << failed.dump();
  EXPECT_EQ(failed["reason"]["code"], "not-saved");
  EXPECT_NE(failed["reason"]["text"].get<std::string>().find("SpringBoard"), std::string::npos) << failed.dump();
  // An unknown Activator listener is a mistake named back.
  Ran unknown = control("activator", {"com.example.nothing"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "lumiroll activator: no Activator listener is named 'com.example.nothing'\n");
  // The photo not saved counts as shown: once the file can be written, the screen goes on after it.
  std::filesystem::remove(folder);
  ASSERT_EQ(control("lock").status, 0);
  EXPECT_EQ(statusWhen([](const Json&) { return true; })["lockScreen"]["photo"], "IMG_0002.jpg");

  host->send("quit\n");
  EXPECT_EQ(host->finish(), 0) << host->err;
  EXPECT_NE(host->out.find("\"event\":\"wallpaper-failed\",\"screen\":2"), std::string::npos) << host->out;
  EXPECT_NE(host->out.find("wallpaper was not saved"), std::string::npos) << host->out;
}

}  // namespace
}  // namespace hosts::control
