#include "platform/foundation/darwin_bus_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/glib_run_loop.h"
#include "testing/private_bus.h"
#include "testing/temporary_folder.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

const DarwinBusNames kNames{"org.example.Notify1", "/org/example/Notify"};
const DarwinBusNames kOtherProgramsNames{"org.example.Other.Notify1", "/org/example/Other/Notify"};

// One process of a device: its notify center on the loop, joined to the private bus.
struct Peer {
  Peer(GlibRunLoop& loop, const std::string& address, const std::string& root, const DarwinBusNames& names)
      : center(loop) {
    std::string error;
    bus = SessionBus::connect(loop.context(), address, &error);
    EXPECT_TRUE(bus) << error;
    if (bus) transport = std::make_unique<DarwinBusTransport>(center, *bus, root, names);
  }
  DarwinNotifyCenter center;
  std::unique_ptr<SessionBus> bus;
  std::unique_ptr<DarwinBusTransport> transport;
};

class DarwinBusTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(daemon_.started());
  }
  std::unique_ptr<Peer> peer(const std::string& root, const DarwinBusNames& names = kNames) {
    return std::make_unique<Peer>(loop_, daemon_.address(), root, names);
  }
  bool runUntil(const std::function<bool()>& done) { return loop_.runUntil(done, 5s); }

  test_support::PrivateBus daemon_;
  GlibRunLoop loop_;
};

TEST_F(DarwinBusTransportTest, APostReachesTheObserversOfEveryProcessOfTheSameRootInOrder) {
  auto settings = peer("/devices/a");
  auto home = peer("/devices/a");
  auto other = peer("/devices/b");
  // Another program's process of the same root: its names differ, so the two never hear each other.
  auto otherProgram = peer("/devices/a", kOtherProgramsNames);
  std::vector<std::string> heard, heardOther, heardBySettings, heardByOtherProgram;
  for (const char* name : {"x", "y"}) {
    otherProgram->center.addObserver(name, [&heardByOtherProgram, name] { heardByOtherProgram.push_back(name); }, false);
    home->center.addObserver(name, [&heard, name] { heard.push_back(name); }, /*coalesce=*/false);
    other->center.addObserver(name, [&heardOther, name] { heardOther.push_back(name); }, false);
    settings->center.addObserver(name, [&heardBySettings, name] { heardBySettings.push_back(name); }, false);
  }
  std::vector<std::string> listened;
  home->center.addPostListener([&](const std::string& n) { listened.push_back(n); });

  settings->center.post("x");
  settings->center.post("y");
  settings->center.post("x");
  // The other device's process posts too; it reaches nobody of the first device.
  other->center.post("y");
  otherProgram->center.post("x");
  ASSERT_TRUE(runUntil([&] { return heard.size() == 3 && heardOther.size() == 1; }));
  // A marker after everything: had anything else been delivered, it would have come before it.
  settings->center.post("y");
  ASSERT_TRUE(runUntil([&] { return heard.size() == 4; }));
  loop_.runUntilIdle();

  EXPECT_EQ(heard, (std::vector<std::string>{"x", "y", "x", "y"}));
  EXPECT_EQ(heardOther, (std::vector<std::string>{"y"}));
  EXPECT_EQ(heardByOtherProgram, (std::vector<std::string>{"x"}));  // its own post only
  // The poster's own observers hear each post once, from the post itself rather than the bus.
  EXPECT_EQ(heardBySettings, (std::vector<std::string>{"x", "y", "x", "y"}));
  // Posts of other processes are not this process's posts.
  EXPECT_TRUE(listened.empty());
}

TEST_F(DarwinBusTransportTest, PostsArrivingBeforeTheObserverRunsAreMergedAsInProcess) {
  auto settings = peer("/devices/a");
  auto home = peer("/devices/a");
  int reloads = 0;
  home->center.addObserver("reload", [&] { ++reloads; });
  settings->center.post("reload");
  settings->center.post("reload");
  settings->center.post("reload");
  ASSERT_TRUE(runUntil([&] { return reloads > 0; }));
  loop_.runUntilIdle();
  // However the three fell on the receiving loop, none was lost and bursts merged: one to three runs.
  EXPECT_GE(reloads, 1);
  EXPECT_LE(reloads, 3);
  const int before = reloads;
  settings->center.post("reload");
  ASSERT_TRUE(runUntil([&] { return reloads == before + 1; }));
}

TEST_F(DarwinBusTransportTest, AProcessThatPostsAndEndsAtOnceIsStillHeard) {
  auto home = peer("/devices/a");
  bool heard = false;
  home->center.addObserver("reload", [&] { heard = true; });
  {
    auto settings = peer("/devices/a");
    settings->center.post("reload");
  }
  EXPECT_TRUE(runUntil([&] { return heard; }));
}

TEST_F(DarwinBusTransportTest, TheGateAsksTheBusWhoSendsAndVouchesForSendersGoneOnlyThroughTheBus) {
  auto home = peer("/devices/a");
  auto settings = peer("/devices/a");
  SameUserGate gate(*home->bus);
  std::vector<std::string> answers;
  auto ask = [&](const std::string& sender) {
    gate.check(sender, [&answers, sender](bool same) { answers.push_back(sender + (same ? " same" : " stranger")); });
  };
  const std::string present = settings->bus->uniqueName();
  ask(present);
  ask(":1.9999");  // left already (never was): the bus, run by this user, answers for it
  ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::string>{present + " same", ":1.9999 same"}));
  // Known now: answered at once.
  ask(present);
  EXPECT_EQ(answers.size(), 3u);
}

TEST(SessionBus, NoBusAtTheAddressIsAClearError) {
  GlibRunLoop loop;
  std::string error;
  EXPECT_FALSE(SessionBus::connect(loop.context(), "unix:path=/nonexistent/bus", &error));
  EXPECT_NE(error.find("cannot reach the session bus"), std::string::npos) << error;
}

TEST(CanonicalDeviceRoot, ResolvesLinksAndRelativeParts) {
  const test_support::TemporaryFolder folder;
  const std::filesystem::path base = folder.path();
  std::filesystem::create_directories(base / "real");
  std::filesystem::create_symlink(base / "real", base / "link");
  EXPECT_EQ(canonicalDeviceRoot(base / "link" / ".." / "link"), canonicalDeviceRoot(base / "real"));
  EXPECT_EQ(canonicalDeviceRoot(base / "missing" / ".." / "gone"), (base / "gone").string());
}

}  // namespace
}  // namespace foundation
