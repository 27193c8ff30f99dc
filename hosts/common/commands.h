// The subcommands of the lumiroll command. Each host declares its `Subcommand` in its own header; the
// table of them is main.cc's, so adding a command is one file and one row.
#pragma once

#include <span>
#include <string_view>

#include "hosts/common/options.h"

namespace hosts {

struct Subcommand {
  std::string_view name;     // "sim"
  std::string_view summary;  // one line, shown by `lumiroll --help`
  int (*main)(const Args& args);
};

// Runs `lumiroll ARGS...` (argv[0] is the program): the named command with the arguments after its
// name; `--help`, `-h` and `help` list the commands, `help COMMAND` is `COMMAND --help`. No command or
// an unknown one is refused with the list, status 2.
int runCommand(std::span<const Subcommand* const> commands, int argc, char** argv);

}  // namespace hosts
