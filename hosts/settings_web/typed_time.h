// A time of day as a person types it into a picker's field: 24-hour ("8:30", "08:30", "0830", the
// colon left out or written as "." or "h": "8.30", "20h30"), or 12-hour with AM or PM ("8:30 PM",
// "8.30pm", "8 pm", "12:15 a.m."). Anything else is refused with a message saying what a time is,
// never cut to another time; an empty field is refused too, never taken as "now".
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace hosts::web {

// Minutes since midnight, or the message that tells the person why the text is no time.
std::variant<int, std::string> typedTimeOfDay(std::string_view typed);

}  // namespace hosts::web
