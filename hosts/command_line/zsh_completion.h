// The zsh completion of the lumiroll command (an autoloaded _lumiroll), made from the command table and
// each command's own rows as the bash one is: the commands, each command's options, the words an option
// or argument takes, folders for DIR and files for FILE.
#pragma once

#include <span>
#include <string>

#include "hosts/command_line/commands.h"

namespace hosts {

std::string zshCompletion(std::span<const DocumentedCommand> commands);

}  // namespace hosts
