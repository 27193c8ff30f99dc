// What a row's control hands to the setter when the user works it, from what the user typed or chose:
// a switch gives a boolean, a slider a number kept between its "min" and "max", a list row the value
// of the entry with that title, a text field the text as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/preferences/specifier.h"

namespace preferences {

// "on"/"off" for a switch; a decimal number for a slider; an entry's title (the first of equal ones)
// for a list row; any text for a text field. None, with the reason in `why`, for input the control
// cannot take or a row that edits no value.
std::optional<Value> valueForUserInput(const Specifier& row, std::string_view input, std::string* why);

}  // namespace preferences
