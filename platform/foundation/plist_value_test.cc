/*
 * Checks how a Value converts to a double, a 64-bit integer, a 32-bit integer and a bool. A table
 * gives one input per row with the four results expected of it, and a single loop runs all four
 * conversions on every row, so a change to one conversion shows beside the others.
 */
#include <limits>

#include <gtest/gtest.h>

#include "platform/foundation/plist.h"

namespace foundation::plist {
namespace {

// An empty optional means the conversion must refuse. 2147483648 has a 64-bit form but no 32-bit
// one, while -2147483648.9 fits both because the fraction is cut off before the range is checked.
TEST(PlistValue, ConvertsToTheKindsSettingsHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    Value value;
    std::optional<double> number;
    std::optional<std::int64_t> integer;
    std::optional<std::int32_t> int32;
    std::optional<bool> truth;
  } cases[] = {
      {"true", Value(true), 1.0, 1, 1, true},
      {"false", Value(false), 0.0, 0, 0, false},
      {"integer", Value(-3), -3.0, -3, -3, true},
      {"zero", Value(0), 0.0, 0, 0, false},
      {"slider value", Value(12.9), 12.9, 12, 12, true},
      {"negative real", Value(-12.9), -12.9, -12, -12, true},
      {"real below one", Value(0.4), 0.4, 0, 0, true},
      {"largest 32-bit integer", Value(std::int64_t{2147483647}), 2147483647.0, 2147483647, 2147483647, true},
      {"just beyond 32 bits", Value(std::int64_t{2147483648}), 2147483648.0, 2147483648, std::nullopt, true},
      {"just below 32 bits", Value(std::int64_t{-2147483649LL}), -2147483649.0, -2147483649LL, std::nullopt, true},
      {"real truncated into 32 bits", Value(-2147483648.9), -2147483648.9, -2147483648LL,
       std::numeric_limits<std::int32_t>::min(), true},
      {"real beyond 64 bits", Value(1e19), 1e19, std::nullopt, std::nullopt, true},
      {"lowest 64-bit real", Value(-9223372036854775808.0), -9223372036854775808.0,
       std::numeric_limits<std::int64_t>::min(), std::nullopt, true},
      {"text", Value("12"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"array", Value(Array{1}), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.asNumber(), c.number) << c.what;
    EXPECT_EQ(c.value.asInteger(), c.integer) << c.what;
    EXPECT_EQ(c.value.asInt32(), c.int32) << c.what;
    EXPECT_EQ(c.value.asBool(), c.truth) << c.what;
  }
  // Not-a-number stays out of the table because it never equals itself, so the asNumber()
  // comparison there would fail even on a correct result.
  EXPECT_EQ(Value(nan).asInteger(), std::nullopt);
  EXPECT_EQ(Value(nan).asInt32(), std::nullopt);
  EXPECT_EQ(Value(nan).asBool(), true);
}

}  // namespace
}  // namespace foundation::plist
