#include "hosts/control/home_screen_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "hosts/control/home_screen_client.h"
#include "testing/private_bus.h"
#include "platform/foundation/glib_run_loop.h"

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
              } else if (std::holds_alternative<home_screen::Lock>(c)) {
                ran_.push_back("lock");
                // Work the command leaves on the loop: the answer waits for it.
                loop_.post([this] { ran_.push_back("lock's work"); });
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
    std::size_t count = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      client.callAsync(calls[i].first, calls[i].second, [&answers, &count, i, this](HomeScreenClient::Answer a) {
        answers[i] = a;
        ranWhenAnswered_[i] = ran_;
        ++count;
      });
    }
    EXPECT_TRUE(loop_.runUntil([&] { return count == calls.size(); }, 5s));
    return answers;
  }

  foundation::GlibRunLoop loop_;
  test_support::PrivateBus daemon_;
  std::unique_ptr<foundation::SessionBus> hostBus_, clientBus_;
  std::unique_ptr<HomeScreenControl> control_;
  std::vector<std::string> ran_;
  std::vector<std::vector<std::string>> ranWhenAnswered_;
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
