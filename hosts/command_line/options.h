// The one command-line parser of every lumiroll command: a command declares its options as rows, each
// binding a name to what takes its value, and the parser, the usage line and the help are made from
// those rows. A new option is one more row.
//
// Accepted: `--flag value` and `--flag=value` for an option with a value, `--flag` for one without;
// a single-value option given twice, an unknown option, a missing value or a missing required option
// is refused with a reason. `--help` (or `-h`) anywhere asks for the help. Arguments that do not start
// with "--" are the command's positional arguments, in order; after `--` every argument is one.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hosts {

using Args = std::vector<std::string>;

struct Option {
  std::string name;       // "--root"
  std::string valueName;  // "DIR"; empty for an option that takes no value
  std::string help;       // one line: what it does, its default
  // Takes the value ("" for an option without one); returns why the value is refused, or none.
  std::function<std::optional<std::string>(const std::string& value)> take;
  bool required = false;
  bool repeatable = false;
  // Run once every option is taken, when this one was given: why the command line is refused, or none
  // (for what depends on other options, such as --create-root).
  std::function<std::optional<std::string>()> check = {};
};

// A command as its help shows it.
struct CommandLine {
  std::string command;                   // "sim"
  std::string summary;                   // one line: what it does
  std::vector<Option> options;
  std::vector<std::string> positionals;  // names of the positional arguments, all required ("FILE")
  std::string input;                     // what it reads on standard input ("< script"), or empty
  std::string details;                   // further help text (script commands, examples), or empty
};

struct ParsedArgs {
  bool help = false;
  std::string error;                     // why the command line is refused; empty when it is not
  std::vector<std::string> positionals;  // the positional arguments, in order
};

// Parses `args` (the arguments after the command's name) against the rows of `line`, calling each
// row's `take` as its option comes.
ParsedArgs parseArgs(const CommandLine& line, const Args& args);

// "usage: lumiroll sim --root DIR [--photos DIR] ... < script"
std::string usage(const CommandLine& line);
// The usage line wrapped at `width`, continuation lines under the first option.
std::string wrappedUsage(const CommandLine& line, std::size_t width);
// The summary, the usage line, an "Options:" section (one row per option, in GNU's layout), then the
// details, wrapped at `width` (0: helpWidth(), the terminal's or 80).
std::string help(const CommandLine& line, std::size_t width = 0);

// Parses as parseArgs does, then ends the command where the command line says so: the help on `out`
// and status 0, or "lumiroll COMMAND: reason" and the usage line on `err` and status 2. None when the
// command should run.
std::optional<int> parseCommandLine(const CommandLine& line, const Args& args, std::ostream& out, std::ostream& err,
                                    std::vector<std::string>* positionals = nullptr);

// The command line as its help, the manual page and the completion show it: the rows without what
// takes their values (those reach into the values of whoever built the rows).
CommandLine optionRows(CommandLine line);

// The words a value or positional name stands for: a name of lower-case words ("auto|gnome|kde|files",
// "bash") gives them; a placeholder ("DIR", "WxH") none.
std::vector<std::string> choicesOf(const std::string& valueName);

}  // namespace hosts
