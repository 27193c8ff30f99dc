/*
 * Turns typed text into minutes since midnight or a refusal message. The text is trimmed, split at
 * the colon or before its last two characters, checked for digits and lengths, and only then
 * converted and range-checked.
 */
#include "hosts/settings_web/typed_time.h"

#include <cctype>

namespace hosts::web {
namespace {

bool allDigits(std::string_view s) {
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  // Empty counts as no digits: "8" has no colon and is too short to split, so both parts stay
  // empty and are refused through this.
  return !s.empty();
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::variant<int, std::string> typedTimeOfDay(std::string_view typed) {
  const std::string_view text = trimmed(typed);
  const std::string form = "a time is HH:MM, 24-hour (00:00 to 23:59)";
  if (text.empty()) return "enter a time: " + form;
  if (text.size() > 5) return "'" + std::string(text.substr(0, 16)) + "' is no time: " + form;
  std::string_view hours, minutes;
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    hours = text.substr(0, colon);
    minutes = text.substr(colon + 1);
  } else if (text.size() >= 3) {
    // "830" gives "8" and "30"; "0830" gives "08" and "30".
    hours = text.substr(0, text.size() - 2);
    minutes = text.substr(text.size() - 2);
  }
  if (!allDigits(hours) || !allDigits(minutes) || hours.size() > 2 || minutes.size() != 2)
    return "'" + std::string(text) + "' is no time: " + form;
  // At most two digits get here, so std::stoi can neither throw nor overflow.
  const int h = std::stoi(std::string(hours));
  const int m = std::stoi(std::string(minutes));
  if (h > 23 || m > 59) {
    std::string why = h > 23 ? "the hour runs from 00 to 23" : "the minute runs from 00 to 59";
    return "'" + std::string(text) + "' is no time: " + why;
  }
  return h * 60 + m;
}

}  // namespace hosts::web
