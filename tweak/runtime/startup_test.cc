#include "tweak/runtime/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/activator/host.h"
#include "testing/tweak_home_screen.h"

namespace tweak {
namespace {

using test_support::TweakHomeScreen;

// The unlock chain: the Tempovue replacement is outer and calls the Lumiroll one, which calls the
// platform's. So the platform finishes first, then Lumiroll, then Tempovue make their handles.
TEST(Startup, UnlockReplacementsChainWithTempovueOutside) {
  TweakHomeScreen home;
  Tweak& t = home.load();
  // What each handle's maker finds: whether the platform has unlocked, and which switchers are ready.
  std::vector<std::string> seen;
  home.probed.probe = [&] {
    seen.push_back(std::string(home.process->platform().locked() ? "locked" : "unlocked") +
                   (t.lumirollSwitcher.ready() ? " lumiroll ready" : "") +
                   (t.tempovueSwitcher.ready() ? " tempovue ready" : ""));
  };
  home.unlock();
  // A switcher is ready from the moment its handle is being made: Lumiroll's is made first, after
  // the platform finished the unlock.
  EXPECT_EQ(seen, (std::vector<std::string>{"unlocked lumiroll ready", "unlocked lumiroll ready tempovue ready"}));
  EXPECT_TRUE(t.tempovueSwitcher.ready());
}

TEST(Startup, TwoUnlocksMakeOneHandlePerSwitcher) {
  TweakHomeScreen home;
  home.load();
  home.unlock();
  home.lock();
  home.unlock();
  EXPECT_EQ(home.libraries.made, 2);
}

// The legibility chain: Tempovue's work, then Lumiroll's, then the platform's. A controller the tweak
// did not create follows perspectiveZoomLumiroll, and the platform sees the setting last made.
TEST(Startup, MotionReplacementsReachThePlatformWithLumirollsZoomForForeignControllers) {
  TweakHomeScreen home;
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
  TweakHomeScreen home;
  home.write("tempovueEnabled", true);
  int armed = 0;
  home.process->timers().addListener([&](foundation::PersistentTimers::Event e, const foundation::PersistentTimer&) {
    armed += e == foundation::PersistentTimers::Event::Armed;
  });
  Tweak& t = home.load();
  EXPECT_TRUE(t.tempovue.enabled);
  EXPECT_EQ(armed, 0);
  home.launch();
  EXPECT_EQ(armed, 1);
  EXPECT_TRUE(home.process->platform().finishedLaunching());  // the platform's launch ran first
}

TEST(Startup, AddedMethodsNeverReplaceExistingOnes) {
  TweakHomeScreen home;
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
    TweakHomeScreen home;
    home.load();
    EXPECT_EQ(activator::registeredListenerNames(home.process->runtime()), all);
  }
  {
    springboard::HomeScreenOptions options;
    options.bundleIdentifier = "com.apple.Preferences";
    TweakHomeScreen home("2026-01-05T08:00:00", options);
    home.load();
    EXPECT_TRUE(activator::registeredListenerNames(home.process->runtime()).empty());
    EXPECT_NE(home.process->runtime().objc_getClass("LumirollEventToggleLumirollEnabled"), nullptr);
  }
  {
    springboard::HomeScreenOptions options;
    options.activatorInstalled = false;
    TweakHomeScreen home("2026-01-05T08:00:00", options);
    Tweak& t = home.load();
    EXPECT_EQ(t.activatorClass, nullptr);
    EXPECT_FALSE(activator::sendEvent(home.process->runtime(), all[0]).has_value());
  }
}

}  // namespace
}  // namespace tweak
