/*
 * Converts between a time of day and a date through the local time zone; "07:30" is 450 minutes,
 * which gives hour 7 and minute 30.
 */
#include "settings/cells/time_text.h"

#include <ctime>

#include "platform/foundation/time_of_day.h"

namespace settings {

std::optional<foundation::TimePoint> dateFromTimeText(std::string_view text) {
  const std::optional<int> minutes = foundation::parseTimeOfDay(text);
  if (!minutes) return std::nullopt;
  std::tm tm{};
  tm.tm_year = 100;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = *minutes / 60;
  tm.tm_min = *minutes % 60;
  // A negative value makes mktime work out for itself whether daylight saving applies.
  tm.tm_isdst = -1;
  return foundation::Clock::from_time_t(std::mktime(&tm));
}

std::string timeTextFromDate(foundation::TimePoint date) { return foundation::timeOfDayText(date); }

}  // namespace settings
