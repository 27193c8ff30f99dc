/*
 * Finds and rewrites a single entry in the text of a KDE configuration file, without parsing the
 * rest into a model. The text is split into lines, the group's range of lines is located by its
 * header, and entries are compared by key inside that range only. Reading unescapes the value it
 * finds; writing escapes the new value, changes one line and joins the lines again. Both
 * directions share the same line helpers, so what one writes the other can read.
 */
#include "desktop/kde/kconfig_text.h"

namespace desktop {
namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A final newline yields no extra empty line: "a\n" gives one line, "a" also one. The views point
// into the text, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string header(const KconfigGroup& group) {
  std::string h;
  for (const auto& name : group) h += "[" + name + "]";
  return h;
}

bool isHeader(std::string_view line) { return !trim(line).empty() && trim(line).front() == '['; }

// The key of an entry line ("Image=..." or "Image[$e]=..."), empty for other lines.
std::string_view entryKey(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == '#' || t.front() == '[') return {};
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view key = trim(t.substr(0, eq));
  // Options follow the key in brackets, so "Image[$e]" is cut at the bracket and compares equal to
  // "Image".
  const auto options = key.find('[');
  return options == std::string_view::npos ? key : trim(key.substr(0, options));
}

std::string unescape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    const char c = v[++i];
    // Any other escaped character stands for itself, which is how a doubled backslash becomes a
    // single one.
    out += c == 's' ? ' ' : c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Turns " a b " into "\sa b\s": only the outer blanks need escaping. Backslashes are doubled so
// that unescape does not take them for the start of an escape.
std::string escape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == ' ' && (i == 0 || i + 1 == v.size())) out += "\\s";  // KDE trims bare edge blanks
    else out += c;
  }
  return out;
}

// A half-open range of line numbers. An empty group has begin equal to end, so a separate flag
// tells it from a missing one.
struct Section {
  std::size_t begin = 0;  // first line after the header
  std::size_t end = 0;    // the next header's line, or the line count
  bool found = false;
};

// The whole header must match, so "[Greeter]" does not find "[Greeter][Wallpaper]". The next
// header of any kind ends the group, a nested one included.
Section findSection(const std::vector<std::string_view>& lines, const KconfigGroup& group) {
  const std::string wanted = header(group);
  Section s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!s.found) {
      if (trim(lines[i]) == wanted) {
        s.found = true;
        s.begin = i + 1;
        s.end = lines.size();
      }
    } else if (isHeader(lines[i])) {
      s.end = i;
      break;
    }
  }
  return s;
}

}  // namespace

std::optional<std::string> kconfigEntry(std::string_view text, const KconfigGroup& group, std::string_view key) {
  const auto lines = splitLines(text);
  const Section s = findSection(lines, group);
  if (!s.found) return std::nullopt;
  for (std::size_t i = s.begin; i < s.end; ++i) {
    if (entryKey(lines[i]) != key) continue;
    const std::string_view t = trim(lines[i]);
    // Splits at the first equals sign, so the value may hold others. Trimming comes before
    // unescaping, or blanks written as "\s" at the edges would be lost.
    return unescape(trim(t.substr(t.find('=') + 1)));
  }
  return std::nullopt;
}

std::string withKconfigEntry(std::string_view text, const KconfigGroup& group, std::string_view key,
                             const std::optional<std::string>& value) {
  std::vector<std::string> lines;
  for (auto line : splitLines(text)) lines.emplace_back(line);
  // These views are used only to find the section, which holds plain indexes; they must not be
  // read once the lines below change.
  std::vector<std::string_view> views(lines.begin(), lines.end());
  const Section s = findSection(views, group);
  const std::string entry = value ? std::string(key) + "=" + escape(*value) : std::string();

  if (!s.found) {
    // Removing from a group that is not there gives the text back byte for byte, without the final
    // newline that the rebuilding below would add.
    if (!value) return std::string(text);
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back(header(group));
    lines.push_back(entry);
  } else {
    // The section's end doubles as "key not found", since a match always lies before it.
    std::size_t at = s.end;
    for (std::size_t i = s.begin; i < s.end; ++i) {
      if (entryKey(lines[i]) == key) {
        at = i;
        break;
      }
    }
    if (at < s.end) {
      if (value) lines[at] = entry;
      else lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (value) {
      // After the group's last entry, before the blank lines that part it from the next group.
      std::size_t insert = s.end;
      while (insert > s.begin && trim(lines[insert - 1]).empty()) --insert;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
    }
  }
  std::string out;
  // A last line that had no newline gains one here.
  for (const auto& line : lines) out += line + "\n";
  return out;
}

}  // namespace desktop
