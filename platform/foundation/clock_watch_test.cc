#include "platform/foundation/clock_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/time_of_day.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Change = ClockWatch::Change;

// A wall clock the test sets: the real one shifted by `offset`, so timers still fire in real time.
struct ShiftedClock {
  Duration offset{};
  TimePoint now() const { return Clock::now() + offset; }
  // Moves the clock to just before `moment`, so the timer due then fires a few milliseconds later.
  void setJustBefore(TimePoint moment) { offset += moment - 20ms - now(); }
};

class ClockWatchTest : public testing::Test {
 protected:
  ShiftedClock clock;
  GlibRunLoop loop{[this] { return clock.now(); }};
  std::vector<Change> heard;

  void listen(ClockWatch& watch) {
    watch.addListener([this](Change c) { heard.push_back(c); });
  }
};

TEST_F(ClockWatchTest, ASettingOfTheClockFiresWhatIsNowDueThenTellsListenersOnce) {
  ClockWatch watch(loop, {.watchSystemClock = false, .zoneFiles = {}});
  listen(watch);
  std::vector<std::string> order;
  watch.addListener([&](Change) { order.push_back("listener"); });
  loop.scheduleAt(loop.now() + 1h, [&] { order.push_back("timer"); });
  loop.runUntilIdle();

  clock.offset += 2h;
  watch.clockWasSet();
  watch.clockWasSet();  // one setting can be signalled more than once
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 2; }, 1s));
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<Change>{Change::ClockSet}));
  EXPECT_EQ(order, (std::vector<std::string>{"listener", "timer"}));
}

TEST_F(ClockWatchTest, ListenersOfAWatchDestroyedMeanwhileAreNotCalled) {
  auto watch = std::make_unique<ClockWatch>(loop, ClockWatchOptions{.watchSystemClock = false, .zoneFiles = {}});
  listen(*watch);
  watch->clockWasSet();
  watch.reset();
  loop.runUntilIdle();
  EXPECT_TRUE(heard.empty());
}

TEST(ClockWatch, ListensForTheKernelsClockSetSignalAndTheSystemZoneFiles) {
  GlibRunLoop loop;
  ClockWatch watch(loop);
  EXPECT_TRUE(watch.watchingSystemClock());
  EXPECT_EQ(watch.zoneFilesWatched(), 2u);  // /etc/timezone may be absent: its folder is watched
}

// The ways a time-zone file changes: written in place (as /etc/timezone), replaced by a rename or a
// new symbolic link (as /etc/localtime), removed, created.
TEST_F(ClockWatchTest, EveryWayAZoneFileChangesIsHeard) {
  const fs::path dir = fs::path(testing::TempDir()) / ("clock_watch_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path zone = dir / "localtime";
  const fs::path absent = dir / "timezone";
  std::ofstream(zone) << "Etc/UTC\n";
  std::ofstream(dir / "zoneA") << "A";

  ClockWatch watch(loop, {.watchSystemClock = false, .zoneFiles = {zone.string(), absent.string()}});
  ASSERT_EQ(watch.zoneFilesWatched(), 2u);
  listen(watch);

  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"written in place", [&] { std::ofstream(zone, std::ios::trunc) << "Europe/Paris\n"; }},
      {"replaced by a rename",
       [&] {
         std::ofstream(dir / "new") << "Asia/Tokyo\n";
         fs::rename(dir / "new", zone);
       }},
      {"replaced by a symbolic link",
       [&] {
         fs::create_symlink(dir / "zoneA", dir / "link");
         fs::rename(dir / "link", zone);
       }},
      {"removed", [&] { fs::remove(zone); }},
      {"an absent one created", [&] { std::ofstream(absent) << "Etc/UTC\n"; }},
  };
  for (const auto& c : cases) {
    heard.clear();
    c.change();
    EXPECT_TRUE(loop.runUntil([&] { return !heard.empty(); }, 5s)) << c.what;
    // Let the rest of the burst arrive: it is heard as a time-zone change too, nothing else.
    loop.runUntil([] { return false; }, 50ms);
    EXPECT_EQ(heard.front(), Change::TimeZone) << c.what;
    for (Change h : heard) EXPECT_EQ(h, Change::TimeZone) << c.what;
  }
  fs::remove_all(dir);
}

TEST_F(ClockWatchTest, MinuteBoundariesFollowTheClockAndARealignmentAfterItWasSetBack) {
  std::vector<TimePoint> ranAt;
  const TimePoint boundary = std::chrono::floor<std::chrono::minutes>(clock.now()) + 1min;
  clock.setJustBefore(boundary);
  auto schedule = scheduleEveryMinuteBoundary(loop, [&] { ranAt.push_back(loop.now()); });
  ASSERT_TRUE(loop.runUntil([&] { return ranAt.size() == 1; }, 2s));
  EXPECT_GE(ranAt[0], boundary);
  EXPECT_LT(ranAt[0], boundary + 1s);

  // Re-armed by itself for the next boundary.
  clock.setJustBefore(boundary + 1min);
  loop.reevaluateTimers();
  ASSERT_TRUE(loop.runUntil([&] { return ranAt.size() == 2; }, 2s));
  EXPECT_GE(ranAt[1], boundary + 1min);

  // Set back ten minutes: within the same minute a realignment changes nothing, ...
  clock.offset -= 10min;
  schedule->realign();
  ASSERT_EQ(ranAt.size(), 3u);  // another minute than the last one seen
  schedule->realign();
  EXPECT_EQ(ranAt.size(), 3u);
  // ... and the next boundary is the one after the new present, not the one before the setting.
  const TimePoint next = std::chrono::floor<std::chrono::minutes>(clock.now()) + 1min;
  clock.setJustBefore(next);
  loop.reevaluateTimers();
  ASSERT_TRUE(loop.runUntil([&] { return ranAt.size() == 4; }, 2s));
  EXPECT_GE(ranAt[3], next);
  EXPECT_LT(ranAt[3], next + 1s);
}

TEST_F(ClockWatchTest, MidnightsRunOncePerDayChangeWhicheverWayTheClockGoes) {
  std::vector<int> days;
  const TimePoint midnight = nextLocalMidnight(clock.now());
  clock.setJustBefore(midnight);
  auto schedule = scheduleEveryLocalMidnight(loop, [&] { days.push_back(localDay(loop.now())); });
  ASSERT_TRUE(loop.runUntil([&] { return days.size() == 1; }, 2s));
  EXPECT_EQ(days[0], localDay(midnight));

  clock.offset -= 48h;  // set back two days
  schedule->realign();
  schedule->realign();
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[1], localDay(midnight - 48h));

  clock.offset += 1h;  // later on that same day
  schedule->realign();
  EXPECT_EQ(days.size(), 2u);
  clock.offset -= 2h;  // back over its midnight
  schedule->realign();
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[2], localDay(clock.now()));
  EXPECT_NE(days[2], days[1]);
}

TEST_F(ClockWatchTest, DestroyingAScheduleCancelsItsBoundary) {
  int runs = 0;
  clock.setJustBefore(std::chrono::floor<std::chrono::minutes>(clock.now()) + 1min);
  auto schedule = scheduleEveryMinuteBoundary(loop, [&] { ++runs; });
  schedule.reset();
  loop.runUntil([] { return false; }, 60ms);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace foundation
