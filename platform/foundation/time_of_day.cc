/*
 * Converts between moments and local-time text or numbers. Formatting and day arithmetic start
 * from the broken-down local time of localTm, while the way back goes through mktime, which
 * applies the same time zone. Both parsers return none for text they reject.
 */
#include "platform/foundation/time_of_day.h"

#include <cstdio>
#include <ctime>

namespace foundation {
namespace {

std::tm localTm(TimePoint when) {
  std::time_t t = Clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Checks the characters itself, so signs and spaces are refused; `out` is written only on success.
bool twoDigits(std::string_view s, int& out) {
  if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
  out = (s[0] - '0') * 10 + (s[1] - '0');
  return true;
}

}  // namespace

std::string timeOfDayText(TimePoint when) {
  const std::tm tm = localTm(when);
  return timeOfDayText(tm.tm_hour * 60 + tm.tm_min);
}

std::string timeOfDayText(int minutes) {
  char buf[24];  // room for any int, so the formatter never cuts
  std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
  return buf;
}

std::optional<int> parseTimeOfDay(std::string_view text) {
  int h = 0, m = 0;
  if (text.size() != 5 || text[2] != ':' || !twoDigits(text.substr(0, 2), h) || !twoDigits(text.substr(3, 2), m))
    return std::nullopt;
  if (h > 23 || m > 59) return std::nullopt;
  // "07:30" gives 7 * 60 + 30 = 450.
  return h * 60 + m;
}

int localDay(TimePoint when) {
  std::tm tm = localTm(when);
  // 5 March 2024 gives 20240305, so later days compare greater.
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

TimePoint nextLocalMidnight(TimePoint when) {
  std::tm tm = localTm(when);
  // mktime normalises the overflow: 32 January becomes 1 February.
  tm.tm_mday += 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // Lets mktime work out daylight saving for the new date, which may differ from that of `when`.
  tm.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&tm));
}

std::string localTimestamp(TimePoint when) {
  std::tm tm = localTm(when);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<TimePoint> parseLocalTimestamp(std::string_view text) {
  int y, mo, d, h, mi, s = 0, used = 0;
  std::string str(text);
  // %n stores the characters consumed without adding to the count, so a full match returns 5.
  // "2024-03-05T07:30:15" leaves `used` at 16.
  int n = std::sscanf(str.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &used);
  if (n != 5) return std::nullopt;
  if (static_cast<std::size_t>(used) < str.size()) {
    int more = 0;
    // The seconds must end the text: ":15" makes `more` 3, and 16 + 3 equals the length 19.
    if (std::sscanf(str.c_str() + used, ":%2d%n", &s, &more) != 1 || static_cast<std::size_t>(used + more) != str.size())
      return std::nullopt;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return Clock::from_time_t(t);
}

}  // namespace foundation
