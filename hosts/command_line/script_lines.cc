/*
 * Formats the help of a script language, two lines a command: synopsis with description, then an
 * example.
 */
#include "hosts/command_line/script_lines.h"

#include <algorithm>

namespace hosts {

std::string scriptHelp(std::span<const ScriptCommandHelp> commands) {
  std::string text = "script commands (one a line; blank lines and lines starting with # are skipped):\n";
  for (const ScriptCommandHelp& c : commands) {
    std::string head = "  " + std::string(c.name) + (c.args.empty() ? "" : " " + std::string(c.args));
    // "  advance D" (11 characters) is padded to 26; a 30-character head grows to 32, keeping a
    // two-space gap.
    head.resize(std::max<std::size_t>(head.size() + 2, 26), ' ');
    text += head + std::string(c.what) + "\n";
    text += std::string(26, ' ') + "e.g. " + std::string(c.example) + "\n";
  }
  return text;
}

}  // namespace hosts
