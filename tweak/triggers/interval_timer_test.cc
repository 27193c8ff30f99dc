/*
 * Drives the interval timer through a simulated home screen whose clock moves only when a test
 * advances it, so expected fire times are exact sums of start time, elapsed time and interval. The
 * fixture records timer events as text, and tests compare that log with the wallpapers saved.
 * Settings written before load form the starting state, while setTempovue changes one on a running
 * tweak and brings about a reload. The last two tests check the parsing functions alone.
 */
#include "tweak/triggers/interval_timer.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/tweak_home_screen.h"

namespace tweak {
namespace {

using namespace std::chrono_literals;
using test_support::TweakHomeScreen;
using Event = foundation::PersistentTimers::Event;

// A home screen at 08:00:00 whose timer events are recorded as "armed HH:MM:SS", "invalidated", "fired".
struct IntervalTimer : ::testing::Test {
  TweakHomeScreen home{"2026-01-05T08:00:00"};
  std::vector<std::string> timers;

  void SetUp() override {
    home.album("Travel", 5);
    home.write("albumNameLockscreenTempovue", "Travel");
    home.write("albumNameHomescreenTempovue", "Travel");
    home.process->timers().addListener([this](Event e, const foundation::PersistentTimer& t) {
      // The first 11 characters are the date and the 'T', so "2026-01-05T08:01:00" is logged as
      // "08:01:00".
      if (e == Event::Armed) timers.push_back("armed " + foundation::localTimestamp(t.fireDate()).substr(11));
      if (e == Event::Invalidated) timers.push_back("invalidated");
      if (e == Event::Fired) timers.push_back("fired");
    });
  }
  // Empties the log while returning it, so the next expectation sees only what happened since this
  // call.
  std::vector<std::string> take() { return std::exchange(timers, {}); }
};

TEST_F(IntervalTimer, LaunchWithTheModeOnArmsOneIntervalAheadAndEachFiringRearms) {
  home.write("tempovueEnabled", true);
  std::string service;
  // A second listener beside the fixture's, because the log holds no service identifier.
  home.process->timers().addListener([&](Event, const foundation::PersistentTimer& t) { service = t.serviceIdentifier(); });
  home.load();
  home.launch();
  EXPECT_EQ(take(), std::vector<std::string>{"armed 08:01:00"});
  EXPECT_EQ(service, "com.dervaki.lumirolltempovue");
  home.advance(60s);  // before the first unlock: a firing only re-arms
  EXPECT_EQ(take(), (std::vector<std::string>{"fired", "armed 08:02:00"}));
  EXPECT_TRUE(home.saved.empty());
  home.unlock();
  home.advance(60s);
  EXPECT_EQ(take(), (std::vector<std::string>{"fired", "armed 08:03:00"}));
  // Only the second firing saved anything, one wallpaper for each screen.
  EXPECT_EQ(home.savedScreens(), (std::vector<int>{1, 2}));
}

TEST_F(IntervalTimer, LaunchWithTheModeOffArmsNothing) {
  home.load();
  home.launch();
  home.advance(10min);
  EXPECT_TRUE(take().empty());
}

// The restart counts from the moment of the change: 08:00:20 plus 90 seconds is 08:01:50, not 90
// seconds after launch. Writing the same value again leaves the armed timer alone.
TEST_F(IntervalTimer, AChangedIntervalRestartsAndTheSameOneDoesNot) {
  home.write("tempovueEnabled", true);
  home.load();
  home.launch();
  home.advance(20s);
  take();
  home.setTempovue("tempovueTime", "90");
  EXPECT_EQ(take(), (std::vector<std::string>{"invalidated", "armed 08:01:50"}));
  home.setTempovue("tempovueTime", "90");
  EXPECT_TRUE(take().empty());
}

// tempovueEnabled is handled before tempovueTime: the first restart arms with the old interval, the
// second invalidates that timer and the one left runs with the new interval.
TEST_F(IntervalTimer, AReloadChangingTheModeAndTheIntervalRestartsTwice) {
  home.load();
  home.launch();
  home.advance(10s);
  // Written without a reload, so that the next line's reload finds both changes at once. At
  // 08:00:10 the old interval gives 08:01:10 and the new one 08:01:40.
  home.write("tempovueEnabled", true);
  home.setTempovue("tempovueTime", "90");
  EXPECT_EQ(take(), (std::vector<std::string>{"armed 08:01:10", "invalidated", "armed 08:01:40"}));
}

// An invalid interval falls back to 60 without a restart: the armed timer keeps its fire date, and the
// one after it is due 60 seconds after that firing.
TEST_F(IntervalTimer, AnInvalidIntervalFallsBackTo60FromTheNextArming) {
  // 4294967296 is 2 to the power 32, which a plain cast to 32 bits would turn into 0; the range
  // check refuses it before any cast.
  for (const char* text : {"", "abc", "12.5", "0", "-5", "4294967296"}) {
    TweakHomeScreen h{"2026-01-05T08:00:00"};
    h.write("tempovueEnabled", true);
    h.write("tempovueTime", "90");
    std::vector<std::string> seen;
    h.process->timers().addListener([&](Event e, const foundation::PersistentTimer& t) {
      if (e == Event::Armed) seen.push_back("armed " + foundation::localTimestamp(t.fireDate()).substr(11));
      if (e == Event::Invalidated) seen.push_back("invalidated");
    });
    Tweak& t = h.load();
    h.launch();
    h.advance(10s);
    h.setTempovue("tempovueTime", text);
    EXPECT_EQ(t.tempovue.interval, 60) << text;
    // Ten plus eighty seconds reaches the firing at 08:01:30, whose arming then uses 60 and gives
    // 08:02:30. The absence of "invalidated" in the log shows that the fallback did not restart
    // the timer.
    h.advance(80s);
    EXPECT_EQ(seen, (std::vector<std::string>{"armed 08:01:30", "armed 08:02:30"})) << "text '" << text << "'";
  }
}

// With the file removed, the next write leaves one without tempovueTime. A missing key keeps the
// loaded 90, unlike an invalid text, which would bring back 60.
TEST_F(IntervalTimer, NoIntervalKeyKeepsTheInterval) {
  home.write("tempovueTime", "90");
  Tweak& t = home.load();
  std::filesystem::remove(home.preferencesFile());
  home.setTempovue("tempovueEnabled", true);
  EXPECT_EQ(t.tempovue.interval, 90);
}

// Turning the mode off restarts the timer just as turning it on does, so each change moves the
// fire date: 08:00:20 gives 08:01:20, then 08:00:30 gives 08:01:30.
TEST_F(IntervalTimer, TurningTheModeOffAndOnWithinOneIntervalStartsAFullIntervalAfterTheLastChange) {
  home.write("tempovueEnabled", true);
  home.load();
  home.launch();
  home.unlock();
  home.advance(20s);
  home.setTempovue("tempovueEnabled", false);
  home.advance(10s);
  home.setTempovue("tempovueEnabled", true);
  EXPECT_EQ(take(), (std::vector<std::string>{"armed 08:01:00", "invalidated", "armed 08:01:20", "invalidated",
                                              "armed 08:01:30"}));
  // Stops at 08:01:29, one second short, to show that neither of the two earlier timers still
  // fires.
  home.advance(59s);
  EXPECT_TRUE(home.saved.empty());
  home.advance(1s);
  EXPECT_EQ(home.saved.size(), 2u);
  EXPECT_EQ(home.saved[0].at, "2026-01-05T08:01:30");
}

// The change comes at 08:00:00, so the restart arms the same 08:01:00 again. That timer still
// fires, but the firing finds the mode off and arms no successor, which is why five minutes bring
// a single "fired".
TEST_F(IntervalTimer, TurnedOffTheNextFiringSwitchesNothingAndEndsTheChain) {
  home.write("tempovueEnabled", true);
  home.load();
  home.launch();
  home.unlock();
  home.setTempovue("tempovueEnabled", false);
  home.advance(5min);
  EXPECT_EQ(take(), (std::vector<std::string>{"armed 08:01:00", "invalidated", "armed 08:01:00", "fired"}));
  EXPECT_TRUE(home.saved.empty());
}

// The firings at 08:01 and 08:02 save nothing yet still arm the next, so once the switch is back
// on, the firing at 08:03 changes both screens without a new launch.
TEST_F(IntervalTimer, TheMasterSwitchStopsTheSwitchButNotTheChain) {
  home.write("tempovueEnabled", true);
  home.write("lumirollGeneralEnabled", false);
  home.load();
  home.launch();
  home.unlock();
  home.advance(2min);
  EXPECT_TRUE(home.saved.empty());
  EXPECT_EQ(take().back(), "armed 08:03:00");
  home.setTempovue("lumirollGeneralEnabled", true);
  home.advance(1min);
  EXPECT_EQ(home.saved.size(), 2u);
}

TEST_F(IntervalTimer, TheWallpaperModeNamesTheScreens) {
  const struct {
    int mode;
    std::vector<int> screens;
  } cases[] = {{0, {1, 2}}, {1, {1}}, {2, {2}}};
  // Each mode gets its own home screen, since saved wallpapers and album positions would otherwise
  // carry over from the previous case. Code 1 is the home screen alone and code 2 the lock screen
  // alone.
  for (const auto& c : cases) {
    TweakHomeScreen h{"2026-01-05T08:00:00"};
    h.album("Travel", 2);
    h.write("albumNameLockscreenTempovue", "Travel");
    h.write("albumNameHomescreenTempovue", "Travel");
    h.write("tempovueEnabled", true);
    h.write("wallpaperModeTempovue", c.mode);
    h.load();
    h.launch();
    h.unlock();
    h.advance(60s);
    EXPECT_EQ(h.savedScreens(), c.screens) << "mode " << c.mode;
  }
}

// Each switcher keeps its own position: one lock moves the Lumiroll index to 1 and two timer
// firings move the Tempovue index to 2. A new lock album name sends both Tempovue indices back to
// 0, the home one included, while the Lumiroll index stays.
TEST_F(IntervalTimer, AnAlbumChangeResetsOnlyTheTempovueIndices) {
  home.write("tempovueEnabled", true);
  home.write("albumNameLockscreenLumiroll", "Travel");
  Tweak& t = home.load();
  home.launch();
  home.unlock();
  home.lock();
  home.advance(2min);
  ASSERT_EQ(t.tempovueSwitcher.lockIndex(), 2);
  ASSERT_EQ(t.lumirollSwitcher.lockIndex(), 1);
  home.setTempovue("albumNameLockscreenTempovue", "Travel");  // the same name: no reset
  EXPECT_EQ(t.tempovueSwitcher.lockIndex(), 2);
  home.setTempovue("albumNameLockscreenTempovue", "Other");
  EXPECT_EQ(t.tempovueSwitcher.lockIndex(), 0);
  EXPECT_EQ(t.tempovueSwitcher.homeIndex(), 0);
  EXPECT_EQ(t.lumirollSwitcher.lockIndex(), 1);
}

// Leading zeros are accepted, so "007" is 7, but a space, sign, point or unit makes the whole text
// invalid. 2147483647 is the last accepted value, and the 23-digit case would not fit 64 bits if
// the loop read it to the end.
TEST(IntervalText, OnlyWholePositiveSecondsWithin32BitsAreIntervals) {
  const struct {
    const char* text;
    std::optional<std::int32_t> want;
  } cases[] = {{"90", 90},         {"1", 1},
               {"007", 7},         {"2147483647", 2147483647},
               {"", std::nullopt}, {"abc", std::nullopt},
               {"12.5", std::nullopt}, {"1.5", std::nullopt},
               {"0", std::nullopt},    {"-5", std::nullopt},
               {" 90", std::nullopt},  {"90s", std::nullopt},
               {"2147483648", std::nullopt}, {"99999999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseIntervalText(c.text), c.want) << "text: '" << c.text << "'";
}

TEST(IntervalText, AStoredIntegerIsTakenAsItsWholeNumber) {
  EXPECT_EQ(intervalOf(std::int64_t{90}), 90);
  EXPECT_EQ(intervalOf(std::int64_t{0}), std::nullopt);
  EXPECT_EQ(intervalOf(std::int64_t{1} << 40), std::nullopt);
  // The stored type decides, not the numeric value: a double or a boolean is neither of the two
  // types intervalOf looks for, so even 90.0 is no interval.
  EXPECT_EQ(intervalOf(90.0), std::nullopt);
  EXPECT_EQ(intervalOf(true), std::nullopt);
}

}  // namespace
}  // namespace tweak
