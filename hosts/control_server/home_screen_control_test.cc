#include "hosts/control_server/home_screen_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/control_client/control_interface.h"
#include "hosts/control_client/home_screen_client.h"
#include "platform/foundation/glib_run_loop.h"
#include "testing/private_bus.h"

namespace hosts::control {
namespace {

using namespace std::chrono_literals;

// The control object over handlers that record the commands, and a client on another connection.
class HomeScreenControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(daemon_.started());
    std::string error;
    hostBus_ = foundation::SessionBus::connect(loop_.context(), daemon_.address(), &error);
    clientBus_ = foundation::SessionBus::connect(loop_.context(), daemon_.address(), &error);
    ASSERT_TRUE(hostBus_ && clientBus_) << error;
    control_ = HomeScreenControl::start(*hostBus_, "/devices/a", handlers(), &error);
    ASSERT_TRUE(control_) << error;
  }
  HomeScreenControl::Handlers handlers() {
    return {[this](const home_screen::Command& c) -> std::optional<std::string> {
              if (auto* a = std::get_if<home_screen::ActivatorEvent>(&c)) {
                ran_.push_back("activator " + a->listener);
                if (a->listener == "bad") return "refused for the test";
                if (a->listener == "third fails" && ++thirdFails_ == 3) return "the third run failed";
              } else if (std::holds_alternative<home_screen::Lock>(c)) {
                ran_.push_back("lock");
                // Work the command leaves on the loop: the answer waits for it.
                loop_.post([this] {
                  ran_.push_back("lock's work");
                  if (failLocks_) control_->workFailed("cannot write /r/.LockBackground.jpg.tmp-1-0: No space left on device");
                });
              } else {
                ran_.push_back("other");
              }
              return std::nullopt;
            },
            [] { return std::string(R"({"root":"/devices/a"})"); }};
  }
  std::vector<HomeScreenClient::Answer> callAll(HomeScreenClient& client,
                                                const std::vector<std::pair<std::string, std::optional<std::string>>>& calls) {
    // Each answer in the order asked, and what the host had run when it came.
    std::vector<HomeScreenClient::Answer> answers(calls.size());
    ranWhenAnswered_.assign(calls.size(), {});
    // Calls made together reach the host together, as another process's burst does: the client
    // first knows its host (so it sends each call at once), and the host's loop waits until they
    // are all there.
    bool known = false;
    client.callAsync("Status", std::nullopt, [&known](const HomeScreenClient::Answer&) { known = true; });
    EXPECT_TRUE(loop_.runUntil([&] { return known; }, 5s));
    std::size_t count = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      client.callAsync(calls[i].first, calls[i].second, [&answers, &count, i, this](HomeScreenClient::Answer a) {
        answers[i] = a;
        ranWhenAnswered_[i] = ran_;
        ++count;
      });
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(loop_.runUntil([&] { return count == calls.size(); }, 5s));
    return answers;
  }

  foundation::GlibRunLoop loop_;
  test_support::PrivateBus daemon_;
  std::unique_ptr<foundation::SessionBus> hostBus_, clientBus_;
  std::unique_ptr<HomeScreenControl> control_;
  std::vector<std::string> ran_;
  std::vector<std::vector<std::string>> ranWhenAnswered_;
  bool failLocks_ = false;
  int thirdFails_ = 0;
};

TEST_F(HomeScreenControlTest, CommandsRunOneAtATimeAndAnswerOnceTheirWorkHasRun) {
  HomeScreenClient client(*clientBus_, "/devices/a");
  auto answers = callAll(client, {{"Lock", std::nullopt}, {"Activator", "bad"}, {"Activator", "good"}, {"Status", std::nullopt}});
  EXPECT_EQ(ran_, (std::vector<std::string>{"lock", "lock's work", "activator bad", "activator good"}));
  // A command is answered only once the work it left has run (the host, on this same loop, may have
  // gone on to the next ones before the answer is read).
  ASSERT_GE(ranWhenAnswered_[0].size(), 2u);
  EXPECT_EQ(ranWhenAnswered_[0][1], "lock's work");
  EXPECT_FALSE(answers[0].error);
  EXPECT_EQ(answers[1].error, "refused for the test");
  EXPECT_FALSE(answers[2].error);
  EXPECT_EQ(answers[3].value, R"({"root":"/devices/a"})");
}

TEST_F(HomeScreenControlTest, AFloodIsBoundedLikeCallsJoinTheLastWaitingAndAllAreAnswered) {
  HomeScreenClient client(*clientBus_, "/devices/a");
  const auto count = [&](const std::vector<HomeScreenClient::Answer>& answers, bool busy) {
    std::size_t n = 0;
    for (const auto& a : answers) {
      const bool refused = a.error && a.error->starts_with("the home-screen host is busy");
      EXPECT_TRUE(!a.error || refused) << *a.error;
      n += refused == busy;
    }
    return n;
  };
  // 200 locks at once: a lock while a lock waits is one lock.
  auto answers = callAll(client, std::vector<std::pair<std::string, std::optional<std::string>>>(200, {"Lock", {}}));
  const auto locks = std::count(ran_.begin(), ran_.end(), "lock");
  EXPECT_LE(locks, 8) << "locks run for 200 calls";
  EXPECT_GE(count(answers, false), 100u) << "calls answered as done";
  // Calls that cannot join are refused beyond the bound, at once.
  ran_.clear();
  std::vector<std::pair<std::string, std::optional<std::string>>> alternating;
  for (int i = 0; i < 100; ++i) alternating.push_back({i % 2 ? "Lock" : "Unlock", {}});
  answers = callAll(client, alternating);
  EXPECT_LE(ran_.size(), 2 * kMaxQueuedCommands + 8);
  EXPECT_GT(count(answers, true), 25u);
}

// Only a call whose repetition changes nothing shares the answer of a like one waiting.
TEST_F(HomeScreenControlTest, OnlyLocksAndUnlocksJoinALikeCallAndEveryOtherIsRunAndAnsweredOnItsOwn) {
  HomeScreenClient client(*clientBus_, "/devices/a");
  struct Case {
    std::string method;
    std::optional<std::string> argument;
    std::string ran;
    bool joins;  // of five calls at once, those that come while a like one waits join it
  };
  const std::vector<Case> cases = {
      {"Lock", {}, "lock", true},
      {"Unlock", {}, "other", true},
      {"Legibility", {}, "other", false},
      {"Activator", "com.dervaki.lumirollevent.togglelumirollenabled",
       "activator com.dervaki.lumirollevent.togglelumirollenabled", false},
      {"Activator", "com.dervaki.lumirollevent.switchbothwallpapers",
       "activator com.dervaki.lumirollevent.switchbothwallpapers", false},
  };
  for (const Case& c : cases) {
    ran_.clear();
    const auto answers = callAll(client, std::vector<std::pair<std::string, std::optional<std::string>>>(5, {c.method, c.argument}));
    const auto runs = std::count(ran_.begin(), ran_.end(), c.ran);
    if (c.joins) {
      EXPECT_GE(runs, 1) << c.method;
      EXPECT_LT(runs, 5) << c.method;  // sent together, most find the one before them waiting
    } else {
      EXPECT_EQ(runs, 5) << c.method;
    }
    for (const auto& a : answers) EXPECT_FALSE(a.error) << c.method << ": " << *a.error;
  }
  // Each call gets the result of its own run, not that of another.
  const auto answers = callAll(client, std::vector<std::pair<std::string, std::optional<std::string>>>(5, {"Activator", "third fails"}));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].error, i == 2 ? std::optional<std::string>("the third run failed") : std::nullopt) << i;
  }
}

TEST_F(HomeScreenControlTest, ACommandWhoseWorkFailedAnswersWithTheReasonAndNamesAreBounded) {
  HomeScreenClient client(*clientBus_, "/devices/a");
  failLocks_ = true;
  auto answers = callAll(client, {{"Lock", std::nullopt}, {"Unlock", std::nullopt}});
  EXPECT_EQ(answers[0].error, "cannot write /r/.LockBackground.jpg.tmp-1-0: No space left on device");
  EXPECT_FALSE(answers[1].error) << "a failure belongs to the command whose work it was";
  // A listener name beyond the bound is refused before it is queued or echoed.
  ran_.clear();
  answers = callAll(client, {{"Activator", std::string(kMaxListenerName + 1, 'x')}, {"Activator", std::string(16 << 20, 'y')}});
  for (const auto& a : answers) {
    ASSERT_TRUE(a.error);
    EXPECT_NE(a.error->find("at most 256 bytes"), std::string::npos) << *a.error;
    EXPECT_LT(a.error->size(), 200u);
  }
  EXPECT_TRUE(ran_.empty());
}

TEST_F(HomeScreenControlTest, EventsReachTheClientsOfTheirRootOnly) {
  HomeScreenClient client(*clientBus_, "/devices/a");
  HomeScreenClient otherRoot(*clientBus_, "/devices/b");
  std::vector<std::string> heard, heardByOther;
  client.onEvent([&](const std::string& json) { heard.push_back(json); });
  otherRoot.onEvent([&](const std::string& json) { heardByOther.push_back(json); });
  // A round trip first, so the subscriptions are in place on the bus.
  callAll(client, {{"Status", std::nullopt}});
  control_->emitEvent(R"({"event":"wallpaper"})");
  control_->emitEvent(R"({"event":"motion"})");
  ASSERT_TRUE(loop_.runUntil([&] { return heard.size() == 2; }, 5s));
  loop_.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{R"({"event":"wallpaper"})", R"({"event":"motion"})"}));
  EXPECT_TRUE(heardByOther.empty());
}

TEST_F(HomeScreenControlTest, ASecondHostOfTheRootIsRefusedAndNoHostIsNamed) {
  std::string error;
  EXPECT_FALSE(HomeScreenControl::start(*clientBus_, "/devices/a", handlers(), &error));
  EXPECT_EQ(error, "a home-screen host already runs for /devices/a");
  HomeScreenClient nobody(*clientBus_, "/devices/none");
  EXPECT_EQ(nobody.lock().error, "no home-screen host runs for /devices/none");
  // The first host gives the name back when it ends; then another may take it.
  control_.reset();
  EXPECT_TRUE(HomeScreenControl::start(*clientBus_, "/devices/a", handlers(), &error)) << error;
}

}  // namespace
}  // namespace hosts::control
