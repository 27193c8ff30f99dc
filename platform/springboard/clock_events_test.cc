#include "platform/springboard/clock_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"

namespace springboard {
namespace {

using namespace std::chrono_literals;

struct ClockEventsTest : ::testing::Test {
  foundation::VirtualRunLoop loop{*foundation::parseLocalTimestamp("2026-01-05T23:58:30")};
  foundation::NotificationCenter local{loop};
  std::vector<std::string> seen;
  ClockEvents clock{loop, local, [this] { seen.push_back("refresh " + foundation::localTimestamp(loop.now())); }};

  void SetUp() override {
    local.addObserver(foundation::kCalendarDayChangedNotification,
                      [this](const std::string&) { seen.push_back("day " + foundation::localTimestamp(loop.now())); });
  }
};

TEST_F(ClockEventsTest, RefreshesAtEveryMinuteBoundaryAndChangesTheDayFirstAtMidnight) {
  clock.start();
  clock.start();  // a second start schedules nothing more
  loop.advance(3min);
  EXPECT_EQ(seen, (std::vector<std::string>{"refresh 2026-01-05T23:59:00", "day 2026-01-06T00:00:00",
                                            "refresh 2026-01-06T00:00:00", "refresh 2026-01-06T00:01:00"}));
}

TEST_F(ClockEventsTest, AWholeDayHasOneRefreshPerMinuteAndOneDayChange) {
  clock.start();
  loop.advance(24h);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("refresh", 0) == 0; }),
            24 * 60);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("day", 0) == 0; }), 1);
}

// A wall clock that can be set, over the virtual loop: now() is the loop's time plus an offset. Timers
// wait on the loop's own time, so a setting leaves every pending timer at its old distance, as a
// timer of elapsed time would, and only a re-alignment puts the boundary right again.
class SettableClockLoop final : public foundation::RunLoop {
 public:
  explicit SettableClockLoop(foundation::TimePoint start) : inner_(start) {}
  foundation::TimePoint now() const override { return inner_.now() + offset_; }
  void post(Task task) override { inner_.post(std::move(task)); }
  TimerId scheduleAt(foundation::TimePoint when, Task task) override {
    return inner_.scheduleAt(when - offset_, std::move(task));
  }
  void cancel(TimerId id) override { inner_.cancel(id); }

  void setClock(foundation::TimePoint to) { offset_ = to - inner_.now(); }
  void advance(foundation::Duration d) { inner_.advance(d); }
  void drain() { inner_.drain(); }

 private:
  foundation::VirtualRunLoop inner_;
  foundation::Duration offset_{};
};

// The process's time zone for one test, as a POSIX rule (no zone files needed).
class ScopedZone {
 public:
  explicit ScopedZone(const char* rule) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    set(rule);
  }
  ~ScopedZone() {
    if (old_) {
      set(old_->c_str());
    } else {
      unsetenv("TZ");
      tzset();
    }
  }
  void set(const char* rule) {
    setenv("TZ", rule, 1);
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

struct ClockChangeTest : ::testing::Test {
  ScopedZone zone{"UTC0"};
  SettableClockLoop loop{*foundation::parseLocalTimestamp("2026-01-05T23:58:30")};
  foundation::NotificationCenter local{loop};
  std::vector<std::string> seen;
  ClockEvents clock{loop, local, [this] { seen.push_back("refresh " + foundation::localTimestamp(loop.now())); }};

  void SetUp() override {
    local.addObserver(foundation::kCalendarDayChangedNotification,
                      [this](const std::string&) { seen.push_back("day " + foundation::localTimestamp(loop.now())); });
  }
  void setClock(const char* to) {
    loop.setClock(*foundation::parseLocalTimestamp(to));
    clock.clockChanged();
    loop.drain();
  }
};

TEST_F(ClockChangeTest, ASettingIntoAnotherDayChangesTheDayAtOnceAndRealignsTheMinute) {
  clock.start();
  setClock("2026-01-06T07:00:20");
  loop.advance(45s);
  // Without the re-alignment the old boundary would come at 07:00:50, half a minute off.
  EXPECT_EQ(seen, (std::vector<std::string>{"day 2026-01-06T07:00:20", "refresh 2026-01-06T07:00:20",
                                            "refresh 2026-01-06T07:01:00"}));
}

TEST_F(ClockChangeTest, TheDayChangesOnlyWhenItDiffersFromTheOneLastSeen) {
  clock.start();
  setClock("2026-01-05T10:00:10");  // same day, hours back: a refresh only
  setClock("2026-01-04T22:00:00");  // back into the day before: that too is another day
  setClock("2026-01-04T23:59:50");
  loop.advance(10s);  // midnight by time passing, after the settings
  EXPECT_EQ(seen, (std::vector<std::string>{"refresh 2026-01-05T10:00:10", "day 2026-01-04T22:00:00",
                                            "refresh 2026-01-04T22:00:00", "refresh 2026-01-04T23:59:50",
                                            "day 2026-01-05T00:00:00", "refresh 2026-01-05T00:00:00"}));
}

TEST_F(ClockChangeTest, AZoneChangeMovesTheLocalDayWithoutMovingTheClock) {
  clock.start();
  zone.set("JST-9");  // 23:58:30 in UTC is 08:58:30 of the next day in Tokyo
  clock.clockChanged();
  loop.drain();
  zone.set("UTC0");
  clock.clockChanged();  // and back: the day before again
  loop.drain();
  EXPECT_EQ(seen, (std::vector<std::string>{"day 2026-01-06T08:58:30", "refresh 2026-01-06T08:58:30",
                                            "day 2026-01-05T23:58:30", "refresh 2026-01-05T23:58:30"}));
}

TEST_F(ClockChangeTest, BeforeTheStartAChangeDoesNothing) {
  setClock("2026-01-06T07:00:20");
  loop.advance(2min);
  EXPECT_TRUE(seen.empty());
}

TEST(NextMinuteBoundary, IsStrictlyAfter) {
  const auto at = *foundation::parseLocalTimestamp("2026-01-05T10:00");
  EXPECT_EQ(nextMinuteBoundary(at), at + 1min);
  EXPECT_EQ(nextMinuteBoundary(at + 59s), at + 1min);
}

}  // namespace
}  // namespace springboard
