// The bundle's "HH:mm" date formatter: a time of day as text, and back as a date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/run_loop.h"

namespace settings {

// dateFromString: that time of day on the formatter's default day (1 January 2000, local time); none
// when the text does not fit the pattern. Only the time of day means anything.
std::optional<foundation::TimePoint> dateFromTimeText(std::string_view text);
// stringFromDate: the local time of day of `date`.
std::string timeTextFromDate(foundation::TimePoint date);

}  // namespace settings
