/*
 * Turns typed text into minutes since midnight or into a refusal message. An AM or PM ending is
 * taken off first, then the rest is split into hours and minutes, at a separator or by counting
 * from the end. Digits and lengths are checked before conversion and ranges after it, so the
 * refusal can name the part that is wrong.
 */
#include "hosts/settings_web/typed_time.h"

#include <cctype>
#include <optional>

namespace hosts::web {
namespace {

bool allDigits(std::string_view s) {
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  // An empty part fails, which refuses "20:" and a bare "pm" before std::stoi could throw on them.
  return !s.empty();
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

enum class Half { None, Am, Pm };

// Takes a trailing "am", "pm", "a.m." or "p.m." (any case) off `text`.
Half takeHalf(std::string_view& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [suffix, half] : {std::pair{"a.m.", Half::Am}, std::pair{"p.m.", Half::Pm}, std::pair{"am", Half::Am},
                                     std::pair{"pm", Half::Pm}}) {
    const std::string_view s = suffix;
    if (lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0) {
      // Trimmed again, so "8:30 PM" leaves "8:30" without the space.
      text = trimmed(text.substr(0, text.size() - s.size()));
      return half;
    }
  }
  return Half::None;
}

}  // namespace

std::variant<int, std::string> typedTimeOfDay(std::string_view typed) {
  const std::string_view text = trimmed(typed);
  const std::string form = "a time is HH:MM, 24-hour (00:00 to 23:59), or 12-hour with AM or PM (8:30 PM)";
  if (text.empty()) return "enter a time: " + form;
  const std::string shown = text.size() > 16 ? std::string(text.substr(0, 16)) + "…" : std::string(text);
  const std::string noTime = "'" + shown + "' is no time: ";
  if (text.size() > 16) return noTime + form;
  std::string_view clock = text;
  const Half half = takeHalf(clock);
  std::string_view hours, minutes;
  if (const auto at = clock.find_first_of(":.hH"); at != std::string_view::npos) {
    hours = clock.substr(0, at);
    minutes = clock.substr(at + 1);
    // "20h" is 20:00, as it is read aloud; "20:" is half a time.
    if (minutes.empty() && (clock[at] == 'h' || clock[at] == 'H')) minutes = "00";
  } else if (half != Half::None && clock.size() <= 2) {
    hours = clock;  // "8 pm"
    minutes = "00";
  } else if (clock.size() >= 3) {
    // The last two characters are the minutes: "830" gives 8 and 30.
    hours = clock.substr(0, clock.size() - 2);
    minutes = clock.substr(clock.size() - 2);
  }
  // With one or two digits in each part, std::stoi below can neither throw nor overflow.
  if (!allDigits(hours) || !allDigits(minutes) || hours.size() > 2 || minutes.size() != 2) return noTime + form;
  int h = std::stoi(std::string(hours));
  const int m = std::stoi(std::string(minutes));
  if (half != Half::None && (h < 1 || h > 12)) return noTime + "with AM or PM the hour runs from 1 to 12";
  if (h > 23) return noTime + "the hour runs from 00 to 23";
  if (m > 59) return noTime + "the minute runs from 00 to 59";
  // 12 % 12 is 0, so 12:15 AM becomes 0:15 and 12:30 PM stays 12:30, while 8 PM becomes 20.
  if (half != Half::None) h = h % 12 + (half == Half::Pm ? 12 : 0);
  return h * 60 + m;
}

}  // namespace hosts::web
