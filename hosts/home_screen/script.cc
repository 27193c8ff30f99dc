/*
 * Turns script text into commands without running them. parseLine splits off the command word and
 * either checks that nothing follows it, takes one argument, or, for set, cuts the untrimmed line
 * into key, type and value. parseDuration and parseTypedValue convert the arguments and hand back
 * a reason on failure, which parseLine passes on as the line's error. A blank or comment line
 * yields neither a command nor an error, so callers have three outcomes to tell apart.
 */
#include "hosts/home_screen/script.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

#include "hosts/command_line/bool_words.h"
#include "hosts/command_line/line_text.h"

namespace hosts::home_screen {
namespace plist = foundation::plist;
namespace {

// Splits off the first word; `rest` keeps everything after the single separating space.
std::string_view firstWord(std::string_view s, std::string_view& rest) {
  // Only a space separates, not a tab, and two spaces in a row leave the second at the front of
  // `rest`. Without a space, the whole text is the word and `rest` is empty.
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
  // Blanks around the argument are dropped, but one inside it is refused, so a path or name
  // containing a space cannot be given.
  rest = trimBlanks(rest);
  if (rest.empty() || rest.find_first_of(" \t") != std::string_view::npos) {
    return fail(std::string(name) + " takes one argument");
  }
  out = std::string(rest);
  // Success is a result with neither command nor error: the argument is in `out`, and the caller
  // builds the command. Callers must therefore test `error`, not whether a command is present.
  return {};
}

}  // namespace

namespace {

// Help text only: parseLine does not read this table, so a new command needs a row here, a branch
// there and a type in Command. Each row holds the name, the arguments, the description and an
// example. The table has static lifetime, so the span scriptCommands returns stays valid.
constexpr ScriptCommandHelp kCommands[] = {
    {"launch", "", "the home screen finishes launching (the tweak's launch hooks run)", "launch"},
    {"lock", "", "the device locks (a Lumiroll-mode switch, once unlocked before)", "lock"},
    {"unlock", "", "the device unlocks", "unlock"},
    {"legibility", "", "the wallpaper's legibility settings change", "legibility"},
    {"advance", "D", "the virtual clock moves on by D: 30s, 5m, 2h, 1d (at most 100 years)", "advance 2h"},
    {"set", "KEY TYPE VALUE",
     "another process writes KEY into the preferences file; TYPE is bool, int, real, string or strings "
     "(comma-separated). It takes effect once its reload is posted (see lumiroll keys)",
     "set albumNameLockscreenLumiroll string Travel"},
    {"unset", "KEY", "another process removes KEY from the preferences file", "unset moments"},
    {"prefs-file", "PATH", "another process puts the file PATH in the preferences file's place",
     "prefs-file saved.plist"},
    {"post", "NAME", "another process posts the Darwin notification NAME (the Settings app's reloads)",
     "post com.dervaki.lumiroll/reloadLumirollSettings"},
    {"activator", "LISTENER", "an Activator gesture sends its event to LISTENER",
     "activator com.dervaki.lumirollevent.switchbothwallpapers"},
    {"deny-photos", "", "the photo library refuses access from now on", "deny-photos"},
    {"allow-photos", "", "the photo library grants access again", "allow-photos"},
    {"state", "", "prints what the tweak holds: both modes' settings and switchers", "state"},
};

}  // namespace

std::span<const ScriptCommandHelp> scriptCommands() { return kCommands; }

std::optional<foundation::Duration> parseDuration(std::string_view text, std::string* error) {
  // The reason is written only where the caller gave a place for it; on success `error` is left as
  // it was.
  auto refuse = [&](std::string why) -> std::optional<foundation::Duration> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const std::string shape = "advance takes a duration such as 30s, 5m, 2h or 1d, not '" + std::string(text) + "'";
  // At least one digit and the unit; this also keeps back() off an empty text.
  if (text.size() < 2) return refuse(shape);
  const char unit = text.back();
  std::string_view digits = text.substr(0, text.size() - 1);
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // A number too long for 64 bits but made only of digits is well formed, so it is raised to the
  // maximum and meets the 100-year message below instead of the one about the shape. With a minus
  // sign it fails as a shape.
  if (ec == std::errc::result_out_of_range && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    n = std::numeric_limits<std::int64_t>::max();
  } else if (ec != std::errc{} || end != digits.data() + digits.size() || n < 0) {
    return refuse(shape);
  }
  // Seconds in one unit. An unknown unit is refused here, before the division below, so the
  // divisor is never 0.
  std::int64_t perUnit = 0;
  switch (unit) {
    case 's': perUnit = 1; break;
    case 'm': perUnit = 60; break;
    case 'h': perUnit = 3600; break;
    case 'd': perUnit = 86400; break;
    default: return refuse(shape);
  }
  // Compared in the unit given, so no multiplication can overflow.
  const std::int64_t longest = std::chrono::duration_cast<std::chrono::seconds>(kLongestAdvance).count() / perUnit;
  // For days the limit is 3155760000 / 86400 = 36525, so 36525d passes and 36526d is refused; for
  // hours it is 876600.
  if (n > longest) return refuse("advance takes at most 100 years (36525d), not '" + std::string(text) + "'");
  return std::chrono::seconds(n * perUnit);
}

// Converts by the type word, which is case-sensitive, and does no trimming of its own.
std::optional<plist::Value> parseTypedValue(std::string_view type, std::string_view value, std::string* error) {
  auto refuse = [&](const std::string& why) -> std::optional<plist::Value> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (type == "bool") {
    if (std::optional<bool> b = parseBoolWord(value)) return plist::Value(*b);
    return refuse("a bool is " + std::string(kBoolWords) + ", not '" + std::string(value) + "'");
  }
  if (type == "int") {
    std::int64_t n = 0;
    // from_chars stops at the first character it cannot use, so `end` must reach the end of the
    // value: 12x is refused. A leading minus is accepted, a leading plus is not.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc{} || end != value.data() + value.size()) {
      return refuse("not a whole number: '" + std::string(value) + "'");
    }
    return plist::Value(n);
  }
  if (type == "real") {
    std::istringstream in{std::string(value)};
    // The classic locale keeps the decimal point a dot whatever the global locale is.
    in.imbue(std::locale::classic());
    double d = 0;
    in >> std::noskipws >> d;
    // eof() proves that the number used up the whole value: after 1.5 the stream is at its end,
    // while in 1.5x it stops at the x. With noskipws, a leading blank fails too.
    if (value.empty() || in.fail() || !in.eof() || !std::isfinite(d)) {
      return refuse("not a real number: '" + std::string(value) + "'");
    }
    return plist::Value(d);
  }
  if (type == "string") return plist::Value(std::string(value));
  if (type == "strings") {
    plist::Array items;
    // Splitting an empty value would give one empty string, so it is kept out of the loop to give
    // an empty array.
    if (!value.empty()) {
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = value.find(',', start);
        // At the last item `comma` is npos, and substr cuts the oversized length to what is left.
        // Empty items are kept: "a,,b" gives three and "a," gives two.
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
  // Must come before set takes its value from `raw`, or the carriage return would end up in the
  // stored string.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  const std::string_view line = trimBlanks(raw);
  if (line.empty() || line.front() == '#') return {};
  std::string_view rest;
  const std::string_view word = firstWord(line, rest);
  const bool bare = trimBlanks(rest).empty();
  // Refuses trailing words instead of ignoring them, so "lock now" is an error and not a lock.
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
    std::string why;
    auto duration = parseDuration(d, &why);
    if (!duration) return fail(why);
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
    // `raw` still has its leading blanks, but since the first word is set, the first match of
    // "set" is the command itself. A bare set, or a tab after it, is refused here.
    if (afterSet.empty() || afterSet.front() != ' ') return fail("set takes KEY TYPE VALUE");
    afterSet.remove_prefix(1);
    std::string_view afterKey;
    const std::string_view key = firstWord(afterSet, afterKey);
    std::string_view value;
    const std::string_view type = firstWord(afterKey, value);
    // An extra space before KEY or TYPE makes that word empty and is refused. VALUE may be
    // missing: "set k string" stores an empty string, while an int without a value fails in
    // parseTypedValue.
    if (key.empty() || type.empty()) return fail("set takes KEY TYPE VALUE");
    std::string why;
    auto parsed = parseTypedValue(type, value, &why);
    if (!parsed) return fail("set " + std::string(key) + ": " + why);
    return ok(Set{std::string(key), std::move(*parsed)});
  }
  return fail("unknown command '" + std::string(word) + "'");
}

}  // namespace hosts::home_screen
