// How the scripted hosts read a script: each line is parsed into a command first, then run, so a
// malformed line is refused with its reason before anything of it happens. Blank lines and comments
// parse to no command.
#pragma once

#include <istream>
#include <span>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace hosts {

template <class Command>
struct ParsedLine {
  std::optional<Command> command;  // none for a blank line or a comment
  std::string error;               // set when the line is malformed
};

// One command of a script language as its help shows it.
struct ScriptCommandHelp {
  std::string_view name;     // "advance"
  std::string_view args;     // "D", or empty
  std::string_view what;     // one line
  std::string_view example;  // one line of a script
};

// "script commands:" then, for each, its synopsis, what it does and its example.
std::string scriptHelp(std::span<const ScriptCommandHelp> commands);

// "lumiroll sim: line 3: why: the line" — the one form of a script error on standard error.
inline std::string scriptLineError(std::string_view command, int number, std::string_view why, std::string_view line) {
  return "lumiroll " + std::string(command) + ": line " + std::to_string(number) + ": " + std::string(why) + ": " +
         std::string(line);
}

// Reads `script` to its end: parses each line with `parse` and runs it with `run` (given the command
// and its line number; returns why the command is refused, or none). Stops at the first malformed or refused line, reporting it on
// `err`, with status 2; 0 at the end of the script.
template <class Parse, class Run>
int runScript(std::string_view command, std::istream& script, std::ostream& err, Parse parse, Run run) {
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    auto parsed = parse(std::string_view(line));
    std::optional<std::string> why;
    if (!parsed.error.empty()) {
      why = parsed.error;
    } else if (parsed.command) {
      why = run(*parsed.command, number);
    }
    if (why) {
      std::string_view shown = line;
      if (!shown.empty() && shown.back() == '\r') shown.remove_suffix(1);
      err << scriptLineError(command, number, *why, shown) << '\n';
      return 2;
    }
  }
  return 0;
}

}  // namespace hosts
