// What completes an option's value or a positional argument, by its name in the command table: the
// words of a name of lower-case words (auto|gnome|kde|files), the commands for COMMAND, folders for a
// name ending in DIR, files for FILE, nothing for another placeholder. Every shell's completion is made
// from this one reading.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "hosts/command_line/commands.h"

namespace hosts {

struct Completion {
  enum class Kind { Words, Dirs, Files, None };
  Kind kind = Kind::None;
  std::vector<std::string> words;  // for Words
};

Completion completionOf(const std::string& name, const std::vector<std::string>& commands);

// `text` as one single-quoted word of bash, zsh or fish.
std::string shellQuoted(const std::string& text);

// The same as one word of the shell scripts' tables: "words W...", "dirs", "files" or "none".
std::string completionSpec(const std::string& name, const std::vector<std::string>& commands);

// The tables the bash and zsh scripts read, each entry written by `entry(key, value)` as that shell's
// associative arrays want it: the command names, and by command its options (with --help), the
// options that take a value, and by "COMMAND --flag" or "COMMAND POSITION" what completes there.
struct CompletionTables {
  std::string names, options, valued, values, positionals;
};
CompletionTables completionTables(std::span<const DocumentedCommand> commands,
                                  std::string (*entry)(const std::string& key, const std::string& value));

}  // namespace hosts
