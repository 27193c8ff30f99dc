// What a person types for a row, made into what the row's control takes: a switch takes every truth
// word of the hosts (true/false, on/off, yes/no, 1/0), a chooser an entry's title or its stored value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/preferences/specifier.h"

namespace hosts::settings_app {

// The input for preferences::valueForUserInput; none, with `why` listing what the row takes, when a
// switch or a chooser cannot take it. Other rows get the text as typed.
std::optional<std::string> controlInputFor(const preferences::Specifier& row, std::string_view typed, std::string* why);

}  // namespace hosts::settings_app
