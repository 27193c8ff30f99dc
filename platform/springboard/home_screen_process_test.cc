/*
 * Builds whole processes on a virtual loop, with an in-memory photo library and a temporary folder
 * as the device root. The tests cover what the tweak finds when it is loaded, the optional
 * activator, and when the status bar begins to follow the clock.
 */
#include "platform/springboard/home_screen_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/activator/host.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/memory_library.h"
#include "testing/temporary_folder.h"

namespace springboard {
namespace {

using namespace std::chrono_literals;

// The loop, log and library must outlive each process, which holds here because every test makes
// its processes as locals.
struct HomeScreenProcessTest : ::testing::Test {
  foundation::VirtualRunLoop loop{*foundation::parseLocalTimestamp("2026-01-05T08:00:30")};
  foundation::RecordingLog log;
  photos::MemoryLibrary library{loop};
  test_support::TemporaryFolder root;

  HomeScreenOptions options() {
    HomeScreenOptions o;
    o.root = root.path();
    return o;
  }
};

TEST_F(HomeScreenProcessTest, HandsTheTweakItsServicesBeforeTheLaunch) {
  HomeScreenOptions o = options();
  o.bundleIdentifier = "com.apple.Preferences";
  HomeScreenProcess process(o, loop, log, library);
  // The lambda must convert to a plain function pointer, so it cannot capture; statics carry its
  // findings out.
  static Environment* seen = nullptr;
  static bool applicationAtLoad = true;
  TweakLoadFunction* load = [](Environment& env) {
    seen = &env;
    // The class is registered already, but sharedApplication returns an empty any until launch.
    applicationAtLoad = env.runtime.sendToClass("UIApplication", "sharedApplication").has_value();
  };
  process.loadTweak(*load);
  ASSERT_EQ(seen, &process.environment());
  EXPECT_FALSE(applicationAtLoad);
  EXPECT_EQ(seen->bundleIdentifier, "com.apple.Preferences");
  EXPECT_EQ(seen->screen, (imaging::Size{750, 1334}));
  EXPECT_NE(seen->runtime.objc_getClass("PLStaticWallpaperImageViewController"), nullptr);
  EXPECT_NE(seen->runtime.objc_getClass("SBStatusBarStateAggregator"), nullptr);
}

TEST_F(HomeScreenProcessTest, ActivatorExistsOnlyWhenInstalled) {
  HomeScreenProcess with(options(), loop, log, library);
  EXPECT_TRUE(activator::activatorInstalled(with.runtime()));
  HomeScreenOptions o = options();
  o.activatorInstalled = false;
  // Both processes share one loop, but each owns its runtime, so the classes installed in the
  // first do not show up here.
  HomeScreenProcess without(o, loop, log, library);
  EXPECT_FALSE(activator::activatorInstalled(without.runtime()));
}

TEST_F(HomeScreenProcessTest, TheStatusBarRefreshesOnlyOnceLaunched) {
  HomeScreenProcess process(options(), loop, log, library);
  // The time moves from 08:00:30 to 08:02:30, and the clock events on the way refresh nothing.
  loop.advance(2min);
  EXPECT_EQ(process.platform().statusBarTime(), "");
  ASSERT_TRUE(process.launch());
  loop.advance(1min);
  // The loop is now at 08:03:30, so the refresh after launch shows 08:03.
  EXPECT_EQ(process.platform().statusBarTime(), "08:03");
}

}  // namespace
}  // namespace springboard
