#include "platform/springboard/clock_events.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST(NextMinuteBoundary, IsStrictlyAfter) {
  const auto at = *foundation::parseLocalTimestamp("2026-01-05T10:00");
  EXPECT_EQ(nextMinuteBoundary(at), at + 1min);
  EXPECT_EQ(nextMinuteBoundary(at + 59s), at + 1min);
}

}  // namespace
}  // namespace springboard
