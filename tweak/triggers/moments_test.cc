/*
 * Follows moments through simulated time: the tests move the clock, the status bar ticks on each
 * full minute, and the saved wallpapers show which moments fired and when. Starting at half past a
 * minute keeps every whole-minute advance clear of a tick, so it is plain which ticks have passed.
 * Many tests also read the pending list, because an entry can be used up without a switch, or kept
 * because the check was turned off.
 */
#include "tweak/triggers/moments.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/tweak_home_screen.h"

namespace tweak {
namespace {

using namespace std::chrono_literals;
using test_support::TweakHomeScreen;
namespace plist = foundation::plist;

// Launched and unlocked at 07:00:30 with moments on, the lock album Travel and wallpaper mode 2, so each
// switch saves one lock-screen wallpaper. The status bar refreshes at every minute boundary.
struct Moments : ::testing::Test {
  TweakHomeScreen home{"2026-01-05T07:00:30"};

  // The settings must be in the file before load, which takes the first copy of the list, and the
  // unlock must follow so that the switcher is ready when a moment comes.
  void start(plist::Array moments, bool enabled = true) {
    home.album("Travel", 9);
    home.write("albumNameLockscreenTempovue", "Travel");
    home.write("wallpaperModeTempovue", 2);
    home.write("tempovueMomentsEnabled", enabled);
    home.write("moments", std::move(moments));
    home.load();
    home.launch();
    home.unlock();
  }
  std::vector<std::string> switchTimes() const {
    std::vector<std::string> at;
    // Drops the date and the 'T', leaving "07:30:00"; tests that span two days look at the date
    // separately.
    for (const auto& s : home.saved) at.push_back(s.at.substr(11));
    return at;
  }
  // Valid only after load, because it dereferences the fixture's tweak pointer.
  Tweak& t() { return *home.tweak; }
};

TEST_F(Moments, AMomentFiresOnceAtTheFirstTickOfItsMinuteAndLeavesTheList) {
  start({"07:30", "22:00"});
  home.advance(30min);  // to 07:30:30: the 07:30 tick has come
  EXPECT_EQ(switchTimes(), std::vector<std::string>{"07:30:00"});
  EXPECT_EQ(t().tempovue.pendingMoments, std::vector<std::string>{"22:00"});
  // The time text is still "07:30", but the entry has left the list, so a second refresh finds
  // nothing to send.
  home.process->platform().refreshStatusBarClock();  // another refresh within 07:30
  home.loop.drain();
  EXPECT_EQ(home.saved.size(), 1u);
  home.advance(15h);
  EXPECT_EQ(switchTimes(), (std::vector<std::string>{"07:30:00", "22:00:00"}));
}

// The list is not reduced to distinct times: a single tick sends one switch for each of the two
// entries, hence two saves with the same time.
TEST_F(Moments, EqualEntriesBothFire) {
  start({"07:30", "07:30"});
  home.advance(30min);
  EXPECT_EQ(switchTimes(), (std::vector<std::string>{"07:30:00", "07:30:00"}));
  EXPECT_EQ(t().tempovue.pendingMoments, std::vector<std::string>{});
}

TEST_F(Moments, MomentsOffUseNothingUpAndTurnedOnLaterStillFire) {
  start({"07:05", "07:30"}, /*enabled=*/false);
  home.advance(9min);  // 07:09:30
  EXPECT_TRUE(home.saved.empty());
  EXPECT_EQ(t().tempovue.pendingMoments, (std::vector<std::string>{"07:05", "07:30"}));
  home.setTempovue("tempovueMomentsEnabled", true);
  // From 07:09:30 to 07:30:30. The 07:05 entry is still pending but its minute has passed, so only
  // 07:30 fires.
  home.advance(21min);
  EXPECT_EQ(switchTimes(), std::vector<std::string>{"07:30:00"});
}

TEST_F(Moments, TheMasterSwitchOffUsesNothingUp) {
  start({"07:05"});
  home.setTempovue("lumirollGeneralEnabled", false);
  // The 07:05 tick falls within this advance, and the entry survives it because the master switch
  // is checked before the list.
  home.advance(5min);
  EXPECT_TRUE(home.saved.empty());
  EXPECT_EQ(t().tempovue.pendingMoments, std::vector<std::string>{"07:05"});
}

TEST_F(Moments, AReloadWithinTheMatchingMinuteFiresItAgain) {
  start({"07:30"});
  home.advance(30min);  // 07:30:30, fired
  home.setTempovue("blurEnabledTempovue", true);  // any Tempovue setting restores the list
  EXPECT_EQ(t().tempovue.pendingMoments, std::vector<std::string>{"07:30"});
  home.process->platform().refreshStatusBarClock();
  home.loop.drain();
  // The second save carries :30 seconds because it came from the manual refresh, not from a tick
  // at the full minute.
  EXPECT_EQ(switchTimes(), (std::vector<std::string>{"07:30:00", "07:30:30"}));
  home.advance(1h);
  EXPECT_EQ(home.saved.size(), 2u);  // earlier minutes cannot match again that day
}

// Without the restore at midnight the second 07:02 could not fire, since the first one removed
// that entry. The stored order plays no part in the firing order; the clock alone decides it.
TEST_F(Moments, TheDayChangeRestoresEveryStoredMomentAndTheClockIs24Hours) {
  start({"19:15", "00:00", "07:02"});
  home.advance(1min + 30s);  // 07:02:00 has ticked
  EXPECT_EQ(t().tempovue.pendingMoments, (std::vector<std::string>{"19:15", "00:00"}));
  home.advance(24h);  // to 07:02:00 the next day, the minute tick included
  EXPECT_EQ(switchTimes(), (std::vector<std::string>{"07:02:00", "19:15:00", "00:00:00", "07:02:00"}));
  // Entry 2 is the 00:00 moment, which belongs to the new day.
  EXPECT_EQ(home.saved[2].at.substr(0, 10), "2026-01-06");
}

// The tick at 07:01 matches and erases its entry although the switcher has no handle yet. After
// the unlock the 07:02 entry switches normally, and the lost moment is not made up for.
TEST_F(Moments, BeforeTheFirstUnlockAMomentIsUsedUpWithoutASwitch) {
  home.album("Travel", 3);
  home.write("albumNameLockscreenTempovue", "Travel");
  home.write("tempovueMomentsEnabled", true);
  home.write("moments", plist::Array{"07:01", "07:02"});
  home.load();
  home.launch();
  home.advance(1min);
  EXPECT_TRUE(home.saved.empty());
  EXPECT_EQ(t().tempovue.pendingMoments, std::vector<std::string>{"07:02"});
  home.unlock();
  home.advance(1min);
  EXPECT_EQ(home.savedScreens(), std::vector<int>{2});  // mode 0, but only a lock album
}

TEST_F(Moments, MomentsNeitherArmNorMoveTheIntervalTimer) {
  start({"07:01"});
  int timerEvents = 0;
  // Added after start, so it counts only events during the two minutes in which the moment fires.
  home.process->timers().addListener([&](auto, const auto&) { ++timerEvents; });
  home.advance(2min);
  EXPECT_EQ(home.saved.size(), 1u);
  EXPECT_EQ(timerEvents, 0);
}

// Entries are compared as whole texts, never parsed: a missing leading zero or a trailing space is
// enough to differ from "07:30". Such entries stay pending and do not hold up the valid one behind
// them.
TEST_F(Moments, EntriesThatAreNotTimesNeverMatch) {
  start({"7:30", "07:30 ", "", "07:30"});
  home.advance(30min);
  EXPECT_EQ(home.saved.size(), 1u);
  EXPECT_EQ(t().tempovue.pendingMoments, (std::vector<std::string>{"7:30", "07:30 ", ""}));
}

}  // namespace
}  // namespace tweak
