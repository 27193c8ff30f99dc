/*
 * Drives the Activator actions end to end in a simulated home-screen process: an event is sent by
 * listener name, the loop is drained, and the saved wallpapers, the preferences file and the
 * snapshot are checked. Preferences are written before home.load() where a test needs them in the
 * snapshot, and switching also needs home.unlock() first. The remaining tests cover what Activator
 * is shown for each listener and which icon file a scale selects.
 */
#include "tweak/triggers/activator_actions.h"

#include <gtest/gtest.h>

#include "platform/activator/host.h"
#include "platform/imaging/encode.h"
#include "testing/tweak_home_screen.h"

namespace tweak {
namespace {

using test_support::TweakHomeScreen;

// Spelled out instead of read from kActivatorActions, so a changed listener name in that table
// makes these tests fail.
constexpr const char* kBoth = "com.dervaki.lumirollevent.switchbothwallpapers";
constexpr const char* kLock = "com.dervaki.lumirollevent.switchlockscreenwallpaper";
constexpr const char* kHome = "com.dervaki.lumirollevent.switchhomescreenwallpaper";
constexpr const char* kToggle = "com.dervaki.lumirollevent.togglelumirollenabled";

struct ActivatorActions : ::testing::Test {
  // The clock starts at noon, which puts the 20:00 to 21:00 cycle window used below out of reach.
  TweakHomeScreen home{"2026-01-05T12:00:00"};
  void SetUp() override {
    home.album("Travel", 3);
    home.write("albumNameLockscreenLumiroll", "Travel");
    home.write("albumNameHomescreenLumiroll", "Travel");
  }
  // The handled flag is taken before the loop is drained, so it reflects the listener's own
  // answer; the draining then lets the posted notification reach its handler, whose effects the
  // tests check.
  std::optional<bool> send(const char* listener) {
    std::optional<bool> handled = activator::sendEvent(home.process->runtime(), listener);
    home.loop.drain();
    return handled;
  }
};

TEST_F(ActivatorActions, WhatActivatorShowsForEachListener) {
  home.load();
  objc::Runtime& rt = home.process->runtime();
  const struct {
    const char* listener;
    const char* description;
  } cases[] = {{kBoth, "Switch your wallpapers on ls and hs"},
               {kLock, "Switch your wallpaper on ls"},
               {kHome, "Switch your wallpaper on hs"},
               {kToggle, "Toggle Lumiroll enabled"}};
  for (const auto& c : cases) {
    EXPECT_EQ(activator::localizedGroup(rt, c.listener), "Lumiroll");
    EXPECT_EQ(activator::localizedTitle(rt, c.listener), "Lumiroll");
    EXPECT_EQ(activator::localizedDescription(rt, c.listener), c.description);
    EXPECT_EQ(activator::compatibleEventModes(rt, c.listener),
              (std::vector<std::string>{"springboard", "lockscreen", "application"}));
  }
}

TEST_F(ActivatorActions, TheSmallIconByScale) {
  home.load();
  objc::Runtime& rt = home.process->runtime();
  EXPECT_EQ(activator::smallIcon(rt, kBoth, 3.0), nullptr);  // not installed yet: no image
  const auto bundle = home.folder.path() / "Library/PreferenceBundles/LumirollSettings.bundle";
  // Each image is as wide as the scale in its file name, so the width alone tells which file was
  // loaded.
  ASSERT_TRUE(imaging::writePng(*imaging::solidImage({2, 2}, 1, 2, 3), bundle / "LumirollSettings@2x.png"));
  ASSERT_TRUE(imaging::writePng(*imaging::solidImage({3, 3}, 1, 2, 3), bundle / "LumirollSettings@3x.png"));
  const struct {
    double scale;
    // 2.5 and 2.0 stand on either side of the boundary: only a scale above 2 selects the 3-pixel
    // image.
    int width;
  } cases[] = {{3.0, 3}, {2.5, 3}, {2.0, 2}, {1.0, 2}};
  for (const auto& c : cases) {
    imaging::ImageRef icon = activator::smallIcon(rt, kToggle, c.scale);
    ASSERT_NE(icon, nullptr) << c.scale;
    EXPECT_EQ(icon->width, c.width) << c.scale;
  }
}

TEST_F(ActivatorActions, EachActionIsHandledBeforeTheFirstUnlockButSwitchesOnlyAfter) {
  std::vector<std::string> posted;
  home.process->distributed().addPostListener([&](const std::string& name) { posted.push_back(name); });
  Tweak& t = home.load();
  for (const char* listener : {kBoth, kLock, kHome}) EXPECT_EQ(send(listener), true) << listener;
  EXPECT_TRUE(home.saved.empty());
  // The notifications carry the class names, not the listener names, and are posted even though
  // nothing could be switched yet.
  EXPECT_EQ(posted, (std::vector<std::string>{"LumirollEventSwitchBothWallpapers",
                                              "LumirollEventSwitchLockScreenWallpaper",
                                              "LumirollEventSwitchHomeScreenWallpaper"}));
  home.unlock();
  send(kBoth);
  // Only this event's two saves appear, so the three sent before the unlock were not queued.
  EXPECT_EQ(home.savedScreens(), (std::vector<int>{1, 2}));
  send(kLock);
  send(kHome);
  EXPECT_EQ(home.savedScreens(), (std::vector<int>{1, 2, 2, 1}));
  // Both indices go from 0 to 1 with kBoth, then kLock and kHome each move their own screen on to
  // 2, still inside the album of three.
  EXPECT_EQ(t.lumirollSwitcher.lockIndex(), 2);  // continuing Lumiroll mode's sequence
  EXPECT_EQ(t.lumirollSwitcher.homeIndex(), 2);
}

// Explicit user actions: neither the master switch, nor Lumiroll mode, nor the window, nor the
// wallpaper mode stops them.
TEST_F(ActivatorActions, SwitchActionsIgnoreTheFlagsOfTheLockTrigger) {
  home.write("lumirollGeneralEnabled", false);
  home.write("lumirollEnabled", false);
  home.write("cycleEnabledLumiroll", true);
  home.write("cycleStartTime", "20:00");
  home.write("cycleEndTime", "21:00");
  // Mode 1 saves only the home screen, yet the lock-screen action below must still save screen 2.
  home.write("wallpaperModeLumiroll", 1);
  home.load();
  home.unlock();
  home.lock();
  // The ordinary lock trigger is shown to be stopped first, so the single save that follows can
  // only come from the action.
  EXPECT_TRUE(home.saved.empty());
  send(kLock);
  EXPECT_EQ(home.savedScreens(), std::vector<int>{2});
}

TEST_F(ActivatorActions, ToggleFlipsTheFileAndTheSnapshotAndStopsTheNextLock) {
  home.write("lumirollEnabled", true);
  Tweak& t = home.load();
  home.unlock();
  std::vector<std::string> darwin;
  home.process->darwin().addPostListener([&](const std::string& name) { darwin.push_back(name); });
  EXPECT_EQ(send(kToggle), true);
  EXPECT_FALSE(t.lumiroll.enabled);
  EXPECT_EQ(home.file()->at("lumirollEnabled"), foundation::plist::Value(false));
  EXPECT_EQ(home.file()->at("albumNameLockscreenLumiroll"), foundation::plist::Value("Travel"));  // kept
  // No reload happens between the toggle and this lock, so the flipped snapshot is what stops the
  // switch.
  home.lock();
  EXPECT_TRUE(home.saved.empty());
  send(kToggle);
  EXPECT_TRUE(t.lumiroll.enabled);
  EXPECT_EQ(home.file()->at("lumirollEnabled"), foundation::plist::Value(true));
  home.lock();
  EXPECT_EQ(home.saved.size(), 2u);
  EXPECT_TRUE(darwin.empty());  // the toggle posts nothing
}

// With no file the snapshot starts enabled, so the first toggle turns it off; the other settings'
// defaults are not written out.
TEST(ActivatorToggle, WithoutAFileTheFileHoldsOnlyTheFlag) {
  TweakHomeScreen home;
  Tweak& t = home.load();
  activator::sendEvent(home.process->runtime(), kToggle);
  home.loop.drain();
  EXPECT_FALSE(t.lumiroll.enabled);
  EXPECT_EQ(home.file(), (foundation::plist::Dictionary{{"lumirollEnabled", false}}));
}

TEST(ActivatorToggle, TheSnapshotDecidesNotTheFile) {
  TweakHomeScreen home;
  home.write("lumirollEnabled", false);
  Tweak& t = home.load();
  home.write("lumirollEnabled", true);  // behind the tweak's back: file on, snapshot off
  activator::sendEvent(home.process->runtime(), kToggle);
  home.loop.drain();
  // The snapshot was off, so the toggle turns it on; had it flipped the file's value instead, both
  // would now be off.
  EXPECT_TRUE(t.lumiroll.enabled);
  EXPECT_EQ(home.file()->at("lumirollEnabled"), foundation::plist::Value(true));
}

}  // namespace
}  // namespace tweak
