/*
 * Checks the platform's state both with its own implementations in place and with two of them
 * replaced. The fixture runs on a virtual loop at a fixed time, so the clock text is predictable,
 * and each test gets a fresh runtime and platform.
 */
#include "platform/springboard/home_screen_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"

namespace springboard {
namespace {

struct HomeScreenPlatformTest : ::testing::Test {
  foundation::VirtualRunLoop loop{*foundation::parseLocalTimestamp("2026-01-05T08:00:30")};
  objc::Runtime runtime;
  // Declared after the loop and runtime it refers to, so it is built after them and destroyed
  // before them.
  HomeScreenPlatform platform{runtime, loop};

  objc::Object* sharedApplication() {
    // The empty result before launch becomes nullptr here.
    return objc::as<objc::Object*>(runtime.sendToClass(kApplicationClass, "sharedApplication")).value_or(nullptr);
  }
};

TEST_F(HomeScreenPlatformTest, TheApplicationExistsFromLaunchOnAndLaunchesOnce) {
  EXPECT_EQ(sharedApplication(), nullptr);
  EXPECT_TRUE(platform.launch());
  ASSERT_NE(sharedApplication(), nullptr);
  // The object is asked for through UIApplication, yet its class is the SpringBoard subclass.
  EXPECT_EQ(&sharedApplication()->isa(), runtime.objc_getClass(kSpringBoardClass));
  EXPECT_TRUE(platform.finishedLaunching());
  EXPECT_FALSE(platform.launch());
}

TEST_F(HomeScreenPlatformTest, StartsLockedAndKeepsTheLockedFlag) {
  EXPECT_TRUE(platform.locked());
  platform.unlock();
  EXPECT_FALSE(platform.locked());
  platform.lock();
  EXPECT_TRUE(platform.locked());
}

// The platform's calls go through the runtime: a replacement sees them, and the platform's own
// implementation runs only when the replacement calls on through its slot.
TEST_F(HomeScreenPlatformTest, ReplacementsOfThePlatformMethodsTakeEffect) {
  std::vector<std::string> calls;
  // Each slot receives the implementation being replaced. The lambda below captures lockSlot by
  // reference because it is filled only during the hook call.
  objc::Imp lockSlot, tickSlot;
  runtime.MSHookMessageEx(runtime.objc_getClass(kLockScreenManagerClass), "lockUIFromSource:withOptions:",
                          objc::Imp([&](objc::Object& self, const objc::Args& args) {
                            calls.push_back("lock with " + std::to_string(args.size()) + " arguments");
                            return lockSlot(self, args);
                          }),
                          &lockSlot);
  runtime.MSHookMessageEx(runtime.objc_getClass(kStatusBarAggregatorClass), "_updateTimeItems",
                          objc::Imp([&](objc::Object&, const objc::Args&) {
                            calls.push_back("tick");  // does not call on: the clock text stays
                            return std::any{};
                          }),
                          &tickSlot);
  // The platform starts locked, so it is unlocked first; otherwise locked() at the end would not
  // show that the call through lockSlot had run.
  platform.unlock();
  platform.lock();
  platform.refreshStatusBarClock();
  // The unlock leaves no entry, as its method was not replaced.
  EXPECT_EQ(calls, (std::vector<std::string>{"lock with 2 arguments", "tick"}));
  EXPECT_TRUE(platform.locked());
  EXPECT_EQ(platform.statusBarTime(), "");
}

TEST_F(HomeScreenPlatformTest, TheStatusBarShowsTheTimeOfItsLastRefresh) {
  platform.refreshStatusBarClock();
  // The loop stands at 08:00:30, and the text drops the seconds.
  EXPECT_EQ(platform.statusBarTime(), "08:00");
}

}  // namespace
}  // namespace springboard
