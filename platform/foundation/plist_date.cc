// Dates of XML property lists: ISO 8601 in UTC, counted in seconds from 2001-01-01T00:00:00Z.
#include <cmath>
#include <cstdio>

#include "platform/foundation/plist_text.h"

namespace foundation::plist::text {
namespace {

// 31 years of 365 days plus the 8 leap days from 1972 to 2000. The calendar functions count from
// 1970 and Date from 2001, so this is subtracted when reading and added when writing.
constexpr std::int64_t kDaysFrom1970To2001 = 11323;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last and
  // keeps it from shifting later months.
  y -= m <= 2;
  // Division rounds towards zero, so negative years are shifted first to land in the right
  // 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year from 1 March, 0 to 365. Five months from March take 153 days, and the formula
  // spreads them: April gives (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 2001-01-01:
  // era 5, doe 306, so 730485 + 306 - 719468 = 11323.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
};

// The inverse of daysFromCivil: 11323 gives era 5, doe 306, yoe 0, mp 10, hence day 1, month 1,
// year 2001.
Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing, so the last day of a leap year does not spill into
  // the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// The month must be 1 to 12, since it indexes the table.
unsigned daysInMonth(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads exactly `count` ASCII digits from the front of `s`.
std::optional<unsigned> takeFixed(std::string_view& s, std::size_t count) {
  // On failure `s` is left as it was; digits are removed only once all have been checked.
  if (s.size() < count) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(s[i] - '0');
  }
  s.remove_prefix(count);
  return value;
}

bool takeChar(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// The first and last second that a four-digit year from 0001 to 9999 can express; formatDate
// clamps to them.
const std::int64_t kFirstSecond = (daysFromCivil(1, 1, 1) - kDaysFrom1970To2001) * kSecondsPerDay;
const std::int64_t kLastSecond = (daysFromCivil(9999, 12, 31) - kDaysFrom1970To2001 + 1) * kSecondsPerDay - 1;

}  // namespace

std::optional<Date> parseDate(std::string_view s) {
  const auto year = takeFixed(s, 4);
  if (!year || *year == 0) return std::nullopt;
  // Parts left out keep these defaults, so "2020Z" is 2020-01-01T00:00:00.
  unsigned fields[5] = {1, 1, 0, 0, 0};  // month, day, hour, minute, second
  static constexpr char kSeparators[] = {'-', '-', 'T', ':', ':'};
  // Stops at the first separator out of turn. What remains must then be exactly "Z", so "2020T10Z"
  // is refused below.
  for (int i = 0; i < 5 && !s.empty() && s.front() == kSeparators[i]; ++i) {
    s.remove_prefix(1);
    const auto field = takeFixed(s, 2);
    if (!field) return std::nullopt;
    fields[i] = *field;
  }
  if (!takeChar(s, 'Z') || !s.empty()) return std::nullopt;
  const auto [month, day, hour, minute, second] = fields;
  // The month is checked before daysInMonth uses it as an index.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(*year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = daysFromCivil(*year, month, day) - kDaysFrom1970To2001;
  return Date{static_cast<double>(days * kSecondsPerDay + hour * 3600 + minute * 60 + second)};
}

std::string formatDate(Date date) {
  std::int64_t total = 0;
  // Tested first, because comparisons with not-a-number are false and it would reach the cast
  // below, which is undefined for it. It is written as 2001-01-01T00:00:00Z.
  if (std::isnan(date.seconds)) {
    total = 0;
  } else if (date.seconds <= static_cast<double>(kFirstSecond)) {
    total = kFirstSecond;
  } else if (date.seconds >= static_cast<double>(kLastSecond)) {
    total = kLastSecond;
  } else {
    // Rounds down, also before 2001: -0.5 becomes -1, the last second of 2000.
    total = static_cast<std::int64_t>(std::floor(date.seconds));
  }
  std::int64_t days = total / kSecondsPerDay;
  std::int64_t rest = total % kSecondsPerDay;
  // The remainder takes the sign of `total`: -1 gives day 0 and rest -1, corrected to day -1 and
  // 86399.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const Civil c = civilFromDays(days + kDaysFrom1970To2001);
  // Room for any value the types allow, so the compiler can prove nothing is cut.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(c.year),
                c.month, c.day, static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return buffer;
}

}  // namespace foundation::plist::text
