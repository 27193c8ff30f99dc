// The Settings app host's script language: one command per line, parsed before it runs.
//
//   open CLASS      a new page of that class on top, as a link row would push it
//   tap ID          tap the row with that identifier (or that label, when it has none)
//   set ID VALUE    work the row's control: on/off, a number, an entry's title, or text as typed
//   pick ID HH:MM   turn the wheels of the row's time picker to that time today
//   delete ID       delete the row in edit mode (the first of equal identifiers)
//   save            the navigation bar's right-hand button
//   back            close the top page
//   wait            run the main loop until nothing is pending
//   dump            print the top page
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/command_line/script_lines.h"

namespace hosts::settings_run {

struct Open {
  std::string pageClass;
};
struct Tap {
  std::string row;
};
struct SetRow {
  std::string row;
  std::string input;  // as typed: the rest of the line, blanks kept
};
struct Pick {
  std::string row;
  int minutes;  // the time of day picked, in minutes after midnight
};
struct Delete {
  std::string row;
};
struct Save {};
struct Back {};
struct Wait {};
struct Dump {};

using Command = std::variant<Open, Tap, SetRow, Pick, Delete, Save, Back, Wait, Dump>;
using ParsedLine = hosts::ParsedLine<Command>;

// Every command of the language, for the host's help; an example of each parses.
std::span<const ScriptCommandHelp> scriptCommands();

// One script line (without its line break; a trailing carriage return is ignored). Blank lines and
// lines whose first non-blank character is '#' are no command.
ParsedLine parseLine(std::string_view line);

}  // namespace hosts::settings_run
