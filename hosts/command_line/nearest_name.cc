/*
 * Finds the name closest to a mistyped one in two passes: a name that differs only in case wins at
 * once, otherwise the smallest edit distance within a limit that depends on the word's length.
 */
#include "hosts/command_line/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace hosts {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalButCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Levenshtein distance, case-blind.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // One row serves for the whole table: row[j] still holds the line above, row[j - 1] this
      // line, and diagonal the old row[j - 1], saved before it was overwritten.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string> nearestName(std::string_view wanted, std::span<const std::string> names) {
  for (const std::string& n : names) {
    if (n != wanted && equalButCase(n, wanted)) return n;
  }
  // Words of up to 5 letters may be 1 edit off, those of 6 to 8 letters 2, longer ones 3.
  // bestDistance starts one higher so that the strict comparison accepts the limit itself; on a
  // tie the earlier name stays.
  const std::size_t limit = std::min<std::size_t>(3, std::max<std::size_t>(1, wanted.size() / 3));
  std::optional<std::string> best;
  std::size_t bestDistance = limit + 1;
  for (const std::string& n : names) {
    if (n == wanted) continue;
    const std::size_t d = editDistance(wanted, n);
    if (d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace hosts
