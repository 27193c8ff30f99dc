// The home-screen hosts' script language: one command per line. Parsing is separate from running, so a
// malformed line is refused with a reason before anything of it happens.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/command_line/script_lines.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/run_loop.h"

namespace hosts::home_screen {

struct Launch {};
struct Lock {};
struct Unlock {};
struct Legibility {};
struct Advance {
  foundation::Duration by;
};
struct Set {
  std::string key;
  foundation::plist::Value value;
};
struct Unset {
  std::string key;
};
struct PrefsFile {
  std::string path;
};
struct Post {
  std::string name;
};
struct ActivatorEvent {
  std::string listener;
};
struct DenyPhotos {};
struct AllowPhotos {};
struct State {};

using Command = std::variant<Launch, Lock, Unlock, Legibility, Advance, Set, Unset, PrefsFile, Post, ActivatorEvent,
                             DenyPhotos, AllowPhotos, State>;

using ParsedLine = hosts::ParsedLine<Command>;

// One script line (without its line break; a trailing carriage return is ignored). Blank lines and
// lines whose first non-blank character is '#' are no command.
ParsedLine parseLine(std::string_view line);

// Every command of the language, for the hosts' help; an example of each parses.
std::span<const ScriptCommandHelp> scriptCommands();

// The longest `advance`: a script error beyond it.
inline constexpr foundation::Duration kLongestAdvance = std::chrono::hours(24 * 36525);  // 100 years

// "30s", "5m", "2h", "1d": a whole number of seconds, minutes, hours or days, at most 100 years; none
// otherwise (with the reason in `error`).
std::optional<foundation::Duration> parseDuration(std::string_view text, std::string* error = nullptr);

// The VALUE of `set KEY TYPE VALUE`: bool (true/false, on/off, yes/no, 1/0), int (decimal, 64-bit), real (C locale, finite),
// string (as is, may be empty), strings (comma-separated; empty gives the empty array).
std::optional<foundation::plist::Value> parseTypedValue(std::string_view type, std::string_view value,
                                                        std::string* error);

}  // namespace hosts::home_screen
