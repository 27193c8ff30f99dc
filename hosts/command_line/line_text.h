// How the hosts read the words of a script line: blanks are spaces and tabs; a line may end in a
// carriage return.
#pragma once

#include <string_view>

namespace hosts {

// `text` without leading blanks, and without trailing blanks and carriage returns.
constexpr std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace hosts
