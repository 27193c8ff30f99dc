// The bash completion of the lumiroll command, made from the command table and each command's own
// rows: the commands, each command's options, the words an option or argument takes
// (--desktop auto|gnome|kde|files, service enable|disable|status), folders for DIR and files for FILE.
#pragma once

#include <span>
#include <string>

#include "hosts/command_line/commands.h"

namespace hosts {

std::string bashCompletion(std::span<const DocumentedCommand> commands);

}  // namespace hosts
