/*
 * Reads and edits INI text line by line: linesOf cuts it into views, isGroup and valueOf classify
 * a line, and both public functions track whether the current line lies in the wanted group. The
 * views point into the caller's text, while the results are owned strings.
 */
#include "desktop/lxqt/pcmanfm_settings.h"

#include <vector>

namespace desktop {
namespace {

// A final newline adds no empty last line: "A\nB\n" gives two lines. Blank lines in between come
// out as empty views.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isGroup(std::string_view line) {
  line = trimmed(line);
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool isGroupNamed(std::string_view line, std::string_view group) {
  line = trimmed(line);
  return isGroup(line) && line.substr(1, line.size() - 2) == group;
}

// The value of a "key=value" line of that key.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
  // The first '=' splits the line, so a value may hold more of them: "k=a=b" gives "a=b".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || trimmed(line.substr(0, eq)) != key) return std::nullopt;
  return trimmed(line.substr(eq + 1));
}

}  // namespace

std::optional<std::string> iniEntry(std::string_view text, std::string_view group, std::string_view key) {
  bool inGroup = false;
  for (std::string_view line : linesOf(text)) {
    if (isGroup(line)) {
      inGroup = isGroupNamed(line, group);
    } else if (inGroup) {
      if (auto value = valueOf(line, key)) return std::string(*value);
    }
  }
  return std::nullopt;
}

std::string withIniEntry(std::string_view text, std::string_view group, std::string_view key,
                         const std::optional<std::string>& value) {
  const std::string entry = std::string(key) + "=" + value.value_or("");
  std::string out;
  bool inGroup = false, seenGroup = false, done = false;
  const auto addBefore = [&] {
    // The entry goes at the end of its group, before the blank lines that part it from the next.
    if (inGroup && !done && value) {
      // After "A=1\n\n" the position steps back by one, between the two newlines, so the result is
      // "A=1\n", the entry, then the blank line.
      std::size_t at = out.size();
      while (at >= 2 && out[at - 1] == '\n' && out[at - 2] == '\n') --at;
      out.insert(at, entry + "\n");
    }
    // Marked even when nothing was inserted, so a later section of the same name gets no second
    // entry.
    done = done || inGroup;
  };
  for (std::string_view line : linesOf(text)) {
    if (isGroup(line)) {
      addBefore();
      inGroup = isGroupNamed(line, group);
      seenGroup = seenGroup || inGroup;
    } else if (inGroup && !done && valueOf(line, key)) {
      if (value) out += entry + "\n";
      done = true;
      continue;
    }
    out += line;
    out += '\n';
  }
  // The loop ends each line it copies with a newline; this takes the last one off again when the
  // text had none.
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  if (inGroup) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    addBefore();
  }
  if (!seenGroup && value) {
    // Without it the new header would join an unfinished last line.
    if (!out.empty() && out.back() != '\n') out += '\n';
    if (!out.empty()) out += '\n';
    out += "[" + std::string(group) + "]\n" + entry + "\n";
  }
  return out;
}

}  // namespace desktop
