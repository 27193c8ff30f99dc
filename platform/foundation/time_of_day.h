// The "HH:mm" time of day of the whole system: hour 00 to 23 and minute 00 to 59, two digits each,
// in the process's time zone (TZ), as a date formatter with only that pattern set prints and reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/run_loop.h"

namespace foundation {

// stringFromDate: with "HH:mm".
std::string timeOfDayText(TimePoint when);
// dateFromString: with "HH:mm": minutes since midnight, or none when the text does not fit the pattern.
std::optional<int> parseTimeOfDay(std::string_view text);
// "HH:mm" for `minutes` since midnight (0 to 1439), as stringFromDate writes that time.
std::string timeOfDayText(int minutes);
// The local calendar day of a moment as YYYYMMDD, to tell when the day changes.
int localDay(TimePoint when);
// The first moment of the next local calendar day after `when`.
TimePoint nextLocalMidnight(TimePoint when);
// "YYYY-MM-DDTHH:MM:SS" in local time, as the hosts print event times.
std::string localTimestamp(TimePoint when);
// Parses "YYYY-MM-DDTHH:MM" (seconds optional) as local time; none when malformed.
std::optional<TimePoint> parseLocalTimestamp(std::string_view text);

}  // namespace foundation
