/*
 * Tables of stored values and expected results fix the edges of each conversion: the 32-bit
 * limits, the direction of truncation, and which types give none. The interval is tested twice,
 * once from text and once from a stored value, because the two forms accept different input. The
 * cases call the conversions directly and need no preferences file.
 */
#include "tweak/runtime/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tweak {
namespace {

namespace plist = foundation::plist;

// A text has no truth, even one that spells it such as "YES", and neither has an empty container.
TEST(Conversions, BooleanFieldsTakeTheValuesTruth) {
  const struct {
    plist::Value value;
    std::optional<bool> want;
  } cases[] = {{true, true}, {false, false}, {std::int64_t{0}, false}, {std::int64_t{-3}, true}, {0.0, false},
               {0.25, true}, {"YES", std::nullopt}, {plist::Dictionary{}, std::nullopt}, {plist::Array{}, std::nullopt}};
  // The loop binds by reference, so the address difference is the row's index in the table,
  // counted from 0.
  for (const auto& c : cases) EXPECT_EQ(truthOf(c.value), c.want) << "case " << (&c - cases);
}

// The integers one past either limit must give none instead of wrapping, and 1e20 does the same
// for a real.
TEST(Conversions, IntegerFieldsTruncateTowardZeroAndRefuseWhatDoesNotFit) {
  const struct {
    plist::Value value;
    std::optional<std::int32_t> want;
  } cases[] = {{std::int64_t{12}, 12},
               {12.9, 12},
               {-12.9, -12},
               {true, 1},
               {std::int64_t{2147483647}, 2147483647},
               {std::int64_t{2147483648}, std::nullopt},
               {std::int64_t{-2147483649LL}, std::nullopt},
               {1e20, std::nullopt},
               {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
               {"5", std::nullopt},
               {plist::Dictionary{{"a", 1}}, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(int32Of(c.value), c.want) << "case " << (&c - cases);
}

TEST(Conversions, TextsAndTextArrays) {
  EXPECT_EQ(textOf("Travel"), "Travel");
  // An empty text is still a text, so the result holds "" and differs from none.
  EXPECT_EQ(textOf(""), "");
  EXPECT_EQ(textOf(std::int64_t{3}), std::nullopt);
  EXPECT_EQ(textArrayOf(plist::Array{"07:30", std::int64_t{5}, "07:30"}), (std::vector<std::string>{"07:30", "07:30"}));
  // An empty array gives an empty list; none is kept for values that are no array.
  EXPECT_EQ(textArrayOf(plist::Array{}), std::vector<std::string>{});
  EXPECT_EQ(textArrayOf("07:30"), std::nullopt);
}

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
  // The quotes make an empty text or a leading space visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(parseIntervalText(c.text), c.want) << "text: '" << c.text << "'";
}

TEST(IntervalText, AStoredIntegerIsTakenAsItsWholeNumber) {
  EXPECT_EQ(intervalOf(std::int64_t{90}), 90);
  EXPECT_EQ(intervalOf(std::int64_t{0}), std::nullopt);
  // 2 to the 40th fits the stored 64-bit integer but not the 32-bit interval.
  EXPECT_EQ(intervalOf(std::int64_t{1} << 40), std::nullopt);
  // A real is refused even when whole, although `int32Of` would accept it.
  EXPECT_EQ(intervalOf(90.0), std::nullopt);
  EXPECT_EQ(intervalOf(true), std::nullopt);
}

}  // namespace
}  // namespace tweak
