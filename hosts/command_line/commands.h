// The subcommands of the lumiroll command. Each host declares its `Subcommand` in its own header; the
// table of them is main.cc's, so adding a command is one file and one row. `--help`, the manual page
// and the shell completion are all made from that table and the rows each command carries.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/command_line/options.h"

namespace hosts {

struct Subcommand {
  std::string_view name;     // "sim"
  std::string_view summary;  // one line, shown by `lumiroll --help`
  int (*main)(const Args& args);
  // The rows `main` parses with, made without running it (`rowsOf`); none for a command that parses none.
  CommandLine (*commandLine)() = nullptr;
};

// The rows a command's builder makes, bound to values thrown away: a `Subcommand::commandLine`. The
// builder is the one its `main` parses with, so the two never differ.
template <typename Values, CommandLine (*build)(Values&)>
CommandLine rowsOf() {
  Values unused;
  return optionRows(build(unused));
}

// A command as the manual page and the completion show it: the table's row, and the command line it
// parses (none for one that parses none).
struct DocumentedCommand {
  std::string name;
  std::string summary;
  std::optional<CommandLine> line;
};

// The command line `command` parses, as its help shows it, without running it; none when it carries none.
std::optional<CommandLine> describeCommand(const Subcommand& command);

// Every command of `commands`, then the runner's own (help, version, manual, completion).
std::vector<DocumentedCommand> documentedCommands(std::span<const Subcommand* const> commands);

// Runs `lumiroll ARGS...` (argv[0] is the program): the named command with the arguments after its
// name; `--help`, `-h` and `help` list the commands, `help COMMAND` is `COMMAND --help`; `--version` and
// `version` print "lumiroll VERSION"; `manual` prints the manual page (roff) and `completion bash` the
// bash completion. No command or an unknown one is refused with the list, status 2.
int runCommand(std::span<const Subcommand* const> commands, int argc, char** argv);

}  // namespace hosts
