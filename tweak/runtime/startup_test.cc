#include "tweak/runtime/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/activator/host.h"
#include "tweak/runtime/test_home_screen.h"

namespace tweak {
namespace {

using testing::TestHomeScreen;

// The unlock chain: the Tempovue replacement is outer and calls the Lumiroll one, which calls the
// platform's. So the platform finishes first, then Lumiroll, then Tempovue make their handles.
TEST(Startup, UnlockReplacementsChainWithTempovueOutside) {
  TestHomeScreen home;
  Tweak& t = home.load();
  objc::Object& manager = *home.process->platform().lockScreenManager();

  t.slots.lumirollUnlock(manager, {0, std::any{}});  // the platform's own: finishes the unlock only
  EXPECT_FALSE(home.process->platform().locked());
  EXPECT_FALSE(t.lumirollSwitcher.ready());

  t.slots.tempovueUnlock(manager, {0, std::any{}});  // the Lumiroll replacement, inside
  EXPECT_TRUE(t.lumirollSwitcher.ready());
  EXPECT_FALSE(t.tempovueSwitcher.ready());

  home.lock();
  home.unlock();  // the whole chain
  EXPECT_TRUE(t.tempovueSwitcher.ready());
  EXPECT_FALSE(home.process->platform().locked());
}

TEST(Startup, TwoUnlocksMakeOneHandlePerSwitcher) {
  TestHomeScreen home;
  home.load();
  home.unlock();
  home.lock();
  home.unlock();
  EXPECT_EQ(home.libraries.made, 2);
}

// The legibility chain: Tempovue's work, then Lumiroll's, then the platform's. A controller the tweak
// did not create follows perspectiveZoomLumiroll, and the platform sees the setting last made.
TEST(Startup, MotionReplacementsReachThePlatformWithLumirollsZoomForForeignControllers) {
  TestHomeScreen home;
  home.write("perspectiveZoomLumiroll", false);
  home.write("perspectiveZoomTempovue", true);
  home.load();
  std::vector<bool> motion;
  home.process->wallpapers().onMotion([&](bool enabled) { motion.push_back(enabled); });
  home.process->legibilityChanged();
  home.loop.drain();
  EXPECT_EQ(motion, std::vector<bool>{false});
  EXPECT_EQ(home.process->wallpapers().wallpaperMotion(), false);
}

TEST(Startup, TheLoadTimeTempovueReloadArmsNoTimerAndTheLaunchDoes) {
  TestHomeScreen home;
  home.write("tempovueEnabled", true);
  int armed = 0;
  home.process->timers().addListener([&](foundation::PersistentTimers::Event e, const foundation::PersistentTimer&) {
    armed += e == foundation::PersistentTimers::Event::Armed;
  });
  Tweak& t = home.load();
  EXPECT_TRUE(t.tempovue.enabled);
  EXPECT_EQ(armed, 0);
  EXPECT_FALSE(t.intervalTimer);
  home.launch();
  EXPECT_EQ(armed, 1);
  EXPECT_TRUE(home.process->platform().finishedLaunching());  // the platform's launch ran first
}

TEST(Startup, AddedMethodsNeverReplaceExistingOnes) {
  TestHomeScreen home;
  objc::Runtime& runtime = home.process->runtime();
  bool platformOwn = false;
  runtime.defineMethod(*runtime.objc_getClass("SBStatusBarStateAggregator"), "updateWallpaper",
                       objc::Imp([&](objc::Object&, const objc::Args&) {
                         platformOwn = true;
                         return std::any{};
                       }));
  home.load();
  runtime.send(home.process->platform().statusBarAggregator(), "updateWallpaper");
  EXPECT_TRUE(platformOwn);
  home.launch();
  EXPECT_TRUE(runtime.respondsToSelector(home.process->platform().application(), "configureTimer"));
}

// The listeners register at class load in the home-screen process only, and only with Activator.
TEST(Startup, ListenersRegisterOnlyInTheHomeScreenProcessWithActivator) {
  const std::vector<std::string> all = {
      "com.dervaki.lumirollevent.switchbothwallpapers", "com.dervaki.lumirollevent.switchhomescreenwallpaper",
      "com.dervaki.lumirollevent.switchlockscreenwallpaper", "com.dervaki.lumirollevent.togglelumirollenabled"};
  {
    TestHomeScreen home;
    home.load();
    EXPECT_EQ(activator::registeredListenerNames(home.process->runtime()), all);
  }
  {
    springboard::HomeScreenOptions options;
    options.bundleIdentifier = "com.apple.Preferences";
    TestHomeScreen home("2026-01-05T08:00:00", options);
    home.load();
    EXPECT_TRUE(activator::registeredListenerNames(home.process->runtime()).empty());
    EXPECT_NE(home.process->runtime().objc_getClass("LumirollEventToggleLumirollEnabled"), nullptr);
  }
  {
    springboard::HomeScreenOptions options;
    options.activatorInstalled = false;
    TestHomeScreen home("2026-01-05T08:00:00", options);
    Tweak& t = home.load();
    EXPECT_EQ(t.activatorClass, nullptr);
    EXPECT_FALSE(activator::sendEvent(home.process->runtime(), all[0]).has_value());
  }
}

}  // namespace
}  // namespace tweak
