/*
 * Runs typedTimeOfDay over a table of accepted and refused texts, then looks at the wording of two
 * refusals.
 */
#include "hosts/settings_web/typed_time.h"

#include <gtest/gtest.h>

namespace hosts::web {
namespace {

TEST(TypedTime, TakesTheTimeAsTypedAndRefusesWhatIsNoTime) {
  const struct {
    const char* typed;
    int minutes;  // -1: refused
  } cases[] = {
      {"08:30", 8 * 60 + 30}, {"0830", 8 * 60 + 30}, {"8:30", 8 * 60 + 30}, {"830", 8 * 60 + 30},
      {" 21:00 ", 21 * 60},   {"00:00", 0},          {"23:59", 23 * 60 + 59}, {"2359", 23 * 60 + 59},
      {"2561", -1},           {"24:00", -1},         {"12:60", -1},           {"", -1},
      {"   ", -1},            {"8", -1},             {"08:3", -1},            {"8.30", -1},
      {"ab:cd", -1},          {"-1:00", -1},         {"08:30:00", -1},        {"123:45", -1},
  };
  for (const auto& c : cases) {
    const auto got = typedTimeOfDay(c.typed);
    if (c.minutes < 0) {
      // The assertion ends the test on a wrongly accepted text, before std::get would throw for
      // the missing string.
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << "'" << c.typed << "' was taken";
      EXPECT_FALSE(std::get<std::string>(got).empty());
    } else {
      // The streamed text is evaluated only on failure, when the variant holds the string.
      ASSERT_TRUE(std::holds_alternative<int>(got)) << "'" << c.typed << "': " << std::get<std::string>(got);
      EXPECT_EQ(std::get<int>(got), c.minutes) << c.typed;
    }
  }
  // This splits into hour 25 and minute 61; the hour is tested first, so its message is returned.
  EXPECT_NE(std::get<std::string>(typedTimeOfDay("2561")).find("hour"), std::string::npos);
  EXPECT_NE(std::get<std::string>(typedTimeOfDay("")).find("enter a time"), std::string::npos);
}

}  // namespace
}  // namespace hosts::web
