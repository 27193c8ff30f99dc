/*
 * Splits the text at its first 'x' and accepts it when both halves are whole numbers in range.
 */
#include "hosts/command_line/screen_size.h"

#include <charconv>

namespace hosts {

std::optional<imaging::Size> parseScreenSize(std::string_view text, int maxSide) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto side = [maxSide](std::string_view s) -> std::optional<int> {
    int n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // A second 'x' stays in the height, so "750x1334x2" stops short of the end; a minus sign
    // parses but fails n < 1.
    if (ec != std::errc() || p != s.data() + s.size() || n < 1 || n > maxSide) return std::nullopt;
    return n;
  };
  const std::optional<int> w = side(text.substr(0, x)), h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return imaging::Size{*w, *h};
}

}  // namespace hosts
