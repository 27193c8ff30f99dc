#include "hosts/command_line/text_wrap.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace hosts {
namespace {

constexpr std::size_t kDefaultWidth = 80;
constexpr std::size_t kNarrowest = 40;

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!text.empty() && text.back() == '\n') lines.pop_back();
  return lines;
}

std::size_t leadingSpaces(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

// Where the second column of an indented row ("  name   what it does") starts; its indent otherwise.
std::size_t hangingIndent(std::string_view line) {
  const std::size_t indent = leadingSpaces(line);
  const std::size_t gap = line.find("  ", indent);
  if (gap == std::string_view::npos) return indent;
  const std::size_t second = line.find_first_not_of(' ', gap);
  return second == std::string_view::npos ? indent : second;
}

// "Output: ...", "settings: ...": a line whose first word names what it is about opens a paragraph.
bool opensParagraph(std::string_view line) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0 || colon > 24) return false;
  return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

}  // namespace

std::size_t helpWidth() {
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return std::max<std::size_t>(size.ws_col, kNarrowest);
  }
  return kDefaultWidth;
}

std::string wrapLine(std::string_view line, std::size_t width, std::size_t indent) {
  const std::size_t lead = leadingSpaces(line);
  std::string out(line.substr(0, lead));
  std::size_t column = lead;
  bool lineHasWord = false;
  std::size_t at = lead;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    std::string_view word = line.substr(at, end - at);
    // The spaces before the word as written (a column gap stays a gap).
    std::size_t next = line.find_first_not_of(' ', end);
    if (next == std::string_view::npos) next = line.size();
    if (lineHasWord && column + word.size() > width) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
    }
    // A list of choices too long for any line ("a|b|c") breaks after one of its bars.
    while (column + word.size() > width) {
      const std::size_t room = width > column ? width - column : 0;
      const std::size_t bar = room > 0 ? word.rfind('|', room - 1) : std::string_view::npos;
      if (bar == std::string_view::npos) break;
      out += std::string(word.substr(0, bar + 1)) + '\n' + std::string(indent, ' ');
      column = indent;
      word.remove_prefix(bar + 1);
    }
    out += word;
    column += word.size();
    lineHasWord = true;
    const std::string_view gap = line.substr(end, next - end);
    if (next < line.size()) {
      out += gap;
      column += gap.size();
    }
    at = next;
  }
  // Spaces left at the end of a broken line.
  std::string tidy;
  for (const std::string_view piece : linesOf(out)) {
    std::string_view trimmed = piece;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (!tidy.empty()) tidy += '\n';
    tidy += trimmed;
  }
  return tidy;
}

std::string wrapText(std::string_view text, std::size_t width) {
  const std::vector<std::string_view> lines = linesOf(text);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || line.front() == ' ') {
      // A row of two columns wraps under its second; any other indented line is code, kept whole (a
      // broken command would not run when pasted), moved left as far as it must to fit.
      if (hangingIndent(line) != leadingSpaces(line)) {
        out += wrapLine(line, width, hangingIndent(line)) + '\n';
      } else {
        const std::size_t lead = leadingSpaces(line);
        const std::size_t text = line.size() - lead;
        out += std::string(text >= width ? 0 : std::min(lead, width - text), ' ') + std::string(line.substr(lead)) + '\n';
      }
      continue;
    }
    std::string paragraph(line);
    while (i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1].front() != ' ' && !opensParagraph(lines[i + 1])) {
      paragraph += ' ';
      paragraph += lines[++i];
    }
    out += wrapLine(paragraph, width, 0) + '\n';
  }
  return out;
}

}  // namespace hosts
