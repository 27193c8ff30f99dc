// The words every host takes for a truth value, in scripts and on command lines alike.
#pragma once

#include <optional>
#include <string_view>

namespace hosts {

inline constexpr std::string_view kBoolWords = "true/false, on/off, yes/no or 1/0";

// true, on, yes, 1 / false, off, no, 0 (lower case, as written); none for any other word.
constexpr std::optional<bool> parseBoolWord(std::string_view word) {
  for (std::string_view yes : {"true", "on", "yes", "1"}) {
    if (word == yes) return true;
  }
  for (std::string_view no : {"false", "off", "no", "0"}) {
    if (word == no) return false;
  }
  return std::nullopt;
}

}  // namespace hosts
