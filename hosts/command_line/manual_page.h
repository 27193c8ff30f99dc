// The manual page lumiroll(1), in roff, made from the command table and each command's own rows: every
// command with its usage, options and further help (the script commands of the scripted hosts), then
// the files and the environment the program reads.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "hosts/command_line/commands.h"

namespace hosts {

// `date`: the release's, YYYY-MM-DD.
std::string manualPage(std::span<const DocumentedCommand> commands, std::string_view version, std::string_view date);

// `text` as roff takes it on a text line: backslashes and minus signs escaped, and a line that would
// start with a control character ('.' or '\'') made plain.
std::string roffText(std::string_view text);

}  // namespace hosts
