/*
 * Checks the cycle window as a plain function first, then whole locks on a simulated home screen.
 * Boundary minutes are random, so the window tests count passes over many seeded tries and accept
 * a range, while the other minutes must give exactly none or all. The lock tests follow one order:
 * write settings, load, unlock, lock, then look at the saved wallpapers. Without the unlock the
 * switcher is not ready and a lock saves nothing.
 */
#include "tweak/triggers/lock_trigger.h"

#include <gtest/gtest.h>

#include "testing/tweak_home_screen.h"

namespace tweak {
namespace {

using test_support::TweakHomeScreen;

// Both texts must form a valid timestamp, because the parsed result is dereferenced without a
// check.
foundation::TimePoint at(const char* hhmm, const char* seconds = "00") {
  return *foundation::parseLocalTimestamp(std::string("2026-01-05T") + hhmm + ":" + seconds);
}

// How many of `tries` seeded locks at `now` pass the window.
int passes(const char* now, const char* start, const char* end, int tries = 400) {
  // The fixed seed makes the tosses, and so the count, the same on every run.
  foundation::SeededRandom random(11);
  int n = 0;
  for (int i = 0; i < tries; ++i) n += insideCycleWindow(at(now, "42"), start, end, random);
  return n;
}

TEST(CycleWindow, InsideOutsideAndTheBoundaryMinutes) {
  const struct {
    const char* now;
    const char* start;
    const char* end;
    // One fair toss passes about 200 of 400 tries and two about 100; the limits leave 40 on either
    // side.
    int minPasses, maxPasses;  // of 400
  } cases[] = {
      {"09:59", "10:00", "20:00", 0, 0},     {"10:01", "10:00", "20:00", 400, 400},
      {"19:59", "10:00", "20:00", 400, 400}, {"20:01", "10:00", "20:00", 0, 0},
      {"10:00", "10:00", "20:00", 160, 240}, {"20:00", "10:00", "20:00", 160, 240},
      {"12:00", "12:00", "12:00", 60, 140},  // both tosses must come up: about a quarter
      // A night window switches during the night, not never.
      {"23:00", "22:00", "06:00", 400, 400}, {"03:00", "22:00", "06:00", 400, 400},
      {"12:00", "22:00", "06:00", 0, 0},     {"21:59", "22:00", "06:00", 0, 0},
      {"06:01", "22:00", "06:00", 0, 0},     {"22:00", "22:00", "06:00", 160, 240},
      {"06:00", "22:00", "06:00", 160, 240},
      // Texts that do not parse count as 10:00 and 20:00.
      {"09:59", "abc", "20:00", 0, 0},       {"10:30", "abc", "", 400, 400},
      {"20:30", "10:00", "25:00", 0, 0},
  };
  for (const auto& c : cases) {
    const int n = passes(c.now, c.start, c.end);
    EXPECT_GE(n, c.minPasses) << c.now << " in " << c.start << "-" << c.end;
    EXPECT_LE(n, c.maxPasses) << c.now << " in " << c.start << "-" << c.end;
  }
}

// 09:59:59 still counts as 09:59 and 10:01:00 as 10:01. Neither equals 10:00, so no toss is drawn
// and the seed has no influence.
TEST(CycleWindow, SecondsPlayNoPart) {
  foundation::SeededRandom random(1);
  EXPECT_FALSE(nowIsLaterThan(at("09:59", "59"), "10:00", kDefaultCycleStart, random));
  EXPECT_TRUE(nowIsLaterThan(at("10:01", "00"), "10:00", kDefaultCycleStart, random));
}

struct LockTrigger : ::testing::Test {
  TweakHomeScreen home{"2026-01-05T12:00:00"};
  // Only albums and their names are set here; each test loads the tweak itself, so it can write
  // further settings first.
  void SetUp() override {
    home.album("Family", 3);  // the walk visits groups in library order: the home album's first
    home.album("Travel", 3);
    home.write("albumNameLockscreenLumiroll", "Travel");
    home.write("albumNameHomescreenLumiroll", "Family");
  }
};

TEST_F(LockTrigger, EveryLockAfterTheFirstUnlockSwitchesBothScreensHomeFirst) {
  home.load();
  home.lock();  // the device starts locked and is locked again: nothing yet
  EXPECT_TRUE(home.saved.empty());
  home.unlock();
  EXPECT_TRUE(home.saved.empty());  // an unlock only makes the switcher ready
  home.lock();
  home.lock();
  // Two locks with two screens each. Entries 0 and 1 belong to the first lock, and entry 3 is the
  // lock screen of the second, which has moved on to index 1.
  ASSERT_EQ(home.saved.size(), 4u);
  EXPECT_EQ(home.saved[0].line(), "1 Family#0 0.jpg");
  EXPECT_EQ(home.saved[1].line(), "2 Travel#0 0.jpg");
  EXPECT_EQ(home.saved[1].at, "2026-01-05T12:00:00");
  EXPECT_EQ(home.saved[3].index, 1);
  EXPECT_TRUE(home.process->platform().locked());  // the platform locked each time
}

// Each case changes one flag and leaves the others at their built-in values, so the empty result
// can be put down to that flag. The window times are written for all three, but they count only in
// the case that turns the cycle on.
TEST_F(LockTrigger, TheFlagsThatStopALock) {
  const struct {
    const char* key;
    foundation::plist::Value value;
  } stoppers[] = {{"lumirollGeneralEnabled", false},
                  {"lumirollEnabled", false},
                  {"cycleEnabledLumiroll", true}};  // 12:00 is outside 13:00-14:00 below
  for (const auto& s : stoppers) {
    TweakHomeScreen h{"2026-01-05T12:00:00"};
    h.album("Travel", 1);
    h.write("albumNameLockscreenLumiroll", "Travel");
    h.write("cycleStartTime", "13:00");
    h.write("cycleEndTime", "14:00");
    h.write(s.key, s.value);
    h.load();
    h.unlock();
    h.lock();
    EXPECT_TRUE(h.saved.empty()) << s.key;
  }
}

// The same window would stop a lock at 12:00 if the cycle were on; here both screens are saved.
TEST_F(LockTrigger, WithTheCycleOffTheTimesAreNotLookedAt) {
  home.write("cycleStartTime", "13:00");
  home.write("cycleEndTime", "14:00");
  home.load();
  home.unlock();
  home.lock();
  EXPECT_EQ(home.saved.size(), 2u);
}

TEST_F(LockTrigger, TheWallpaperModeNamesTheScreens) {
  const struct {
    int mode;
    std::vector<int> screens;
  } cases[] = {{0, {1, 2}}, {1, {1}}, {2, {2}}, {7, {}}};  // 7: the lock album saved for code 7: no screen
  for (const auto& c : cases) {
    TweakHomeScreen h{"2026-01-05T12:00:00"};
    h.album("Travel", 2);
    h.write("albumNameLockscreenLumiroll", "Travel");
    h.write("albumNameHomescreenLumiroll", "Travel");
    h.write("wallpaperModeLumiroll", c.mode);
    Tweak& t = h.load();
    h.unlock();
    h.lock();
    EXPECT_EQ(h.savedScreens(), c.screens) << "mode " << c.mode;
    if (c.mode == 7) {
      // A code that names no screen still moves the album position, so only the saving is skipped.
      EXPECT_EQ(t.lumirollSwitcher.lockIndex(), 1) << "the pick happened all the same";
    }
  }
}

// Mode 0 asks for both screens, but a screen without an album name is passed over, leaving only
// screen 2, the lock screen.
TEST(LockTriggerAlbums, ModeZeroWithOnlyTheLockAlbumChangesOnlyTheLockScreen) {
  TweakHomeScreen home;
  home.album("Travel", 2);
  home.write("albumNameLockscreenLumiroll", "Travel");
  home.load();
  home.unlock();
  home.lock();
  EXPECT_EQ(home.savedScreens(), std::vector<int>{2});
}

}  // namespace
}  // namespace tweak
