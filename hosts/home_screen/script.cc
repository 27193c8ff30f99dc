#include "hosts/home_screen/script.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "hosts/common/line_text.h"

namespace hosts::home_screen {
namespace plist = foundation::plist;
namespace {

// Splits off the first word; `rest` keeps everything after the single separating space.
std::string_view firstWord(std::string_view s, std::string_view& rest) {
  const std::size_t space = s.find(' ');
  if (space == std::string_view::npos) {
    rest = {};
    return s;
  }
  rest = s.substr(space + 1);
  return s.substr(0, space);
}

ParsedLine fail(std::string error) { return ParsedLine{std::nullopt, std::move(error)}; }
ParsedLine ok(Command command) { return ParsedLine{std::move(command), {}}; }

// A command that takes exactly one word.
ParsedLine oneArgument(std::string_view name, std::string_view rest, std::string& out) {
  rest = trimBlanks(rest);
  if (rest.empty() || rest.find_first_of(" \t") != std::string_view::npos) {
    return fail(std::string(name) + " takes one argument");
  }
  out = std::string(rest);
  return {};
}

}  // namespace

std::optional<foundation::Duration> parseDuration(std::string_view text) {
  if (text.size() < 2 || text.size() > 10) return std::nullopt;
  const char unit = text.back();
  std::string_view digits = text.substr(0, text.size() - 1);
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc{} || end != digits.data() + digits.size() || n < 0) return std::nullopt;
  switch (unit) {
    case 's': return std::chrono::seconds(n);
    case 'm': return std::chrono::minutes(n);
    case 'h': return std::chrono::hours(n);
    case 'd': return std::chrono::hours(24 * n);
    default: return std::nullopt;
  }
}

std::optional<plist::Value> parseTypedValue(std::string_view type, std::string_view value, std::string* error) {
  auto refuse = [&](const std::string& why) -> std::optional<plist::Value> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (type == "bool") {
    if (value == "true") return plist::Value(true);
    if (value == "false") return plist::Value(false);
    return refuse("a bool is true or false, not '" + std::string(value) + "'");
  }
  if (type == "int") {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc{} || end != value.data() + value.size()) {
      return refuse("not a whole number: '" + std::string(value) + "'");
    }
    return plist::Value(n);
  }
  if (type == "real") {
    std::istringstream in{std::string(value)};
    in.imbue(std::locale::classic());
    double d = 0;
    in >> std::noskipws >> d;
    if (value.empty() || in.fail() || !in.eof() || !std::isfinite(d)) {
      return refuse("not a real number: '" + std::string(value) + "'");
    }
    return plist::Value(d);
  }
  if (type == "string") return plist::Value(std::string(value));
  if (type == "strings") {
    plist::Array items;
    if (!value.empty()) {
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = value.find(',', start);
        items.emplace_back(std::string(value.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    }
    return plist::Value(std::move(items));
  }
  return refuse("unknown type '" + std::string(type) + "' (bool, int, real, string or strings)");
}

ParsedLine parseLine(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  const std::string_view line = trimBlanks(raw);
  if (line.empty() || line.front() == '#') return {};
  std::string_view rest;
  const std::string_view word = firstWord(line, rest);
  const bool bare = trimBlanks(rest).empty();
  auto noArguments = [&](Command c) { return bare ? ok(std::move(c)) : fail(std::string(word) + " takes no argument"); };

  if (word == "launch") return noArguments(Launch{});
  if (word == "lock") return noArguments(Lock{});
  if (word == "unlock") return noArguments(Unlock{});
  if (word == "legibility") return noArguments(Legibility{});
  if (word == "deny-photos") return noArguments(DenyPhotos{});
  if (word == "allow-photos") return noArguments(AllowPhotos{});
  if (word == "state") return noArguments(State{});
  if (word == "advance") {
    std::string d;
    if (ParsedLine bad = oneArgument(word, rest, d); !bad.error.empty()) return bad;
    auto duration = parseDuration(d);
    if (!duration) return fail("advance takes a duration such as 30s, 5m, 2h or 1d, not '" + d + "'");
    return ok(Advance{*duration});
  }
  if (word == "unset" || word == "post" || word == "activator" || word == "prefs-file") {
    std::string arg;
    if (ParsedLine bad = oneArgument(word, rest, arg); !bad.error.empty()) return bad;
    if (word == "unset") return ok(Unset{arg});
    if (word == "post") return ok(Post{arg});
    if (word == "activator") return ok(ActivatorEvent{arg});
    return ok(PrefsFile{arg});
  }
  if (word == "set") {
    // Raw, not trimmed: VALUE is the rest of the line after TYPE and one space, and may end in blanks.
    std::string_view afterSet = raw.substr(raw.find("set") + 3);
    if (afterSet.empty() || afterSet.front() != ' ') return fail("set takes KEY TYPE VALUE");
    afterSet.remove_prefix(1);
    std::string_view afterKey;
    const std::string_view key = firstWord(afterSet, afterKey);
    std::string_view value;
    const std::string_view type = firstWord(afterKey, value);
    if (key.empty() || type.empty()) return fail("set takes KEY TYPE VALUE");
    std::string why;
    auto parsed = parseTypedValue(type, value, &why);
    if (!parsed) return fail("set " + std::string(key) + ": " + why);
    return ok(Set{std::string(key), std::move(*parsed)});
  }
  return fail("unknown command '" + std::string(word) + "'");
}

}  // namespace hosts::home_screen
