/*
 * Turns the value and positional names of the command table into what a shell should offer for
 * them. completionOf makes the one decision, completionSpec spells it as a short word list, and
 * completionTables applies that to each option value and positional, leaving the shell's array
 * syntax to the entry callback.
 */
#include "hosts/command_line/completion_kinds.h"

#include "hosts/command_line/options.h"

namespace hosts {

Completion completionOf(const std::string& name, const std::vector<std::string>& commands) {
  if (std::vector<std::string> words = choicesOf(name); !words.empty()) return {Completion::Kind::Words, words};
  if (name == "COMMAND") return {Completion::Kind::Words, commands};
  // The length guard lets a bare DIR match too; FILE below must match in full, so OUTFILE
  // completes nothing.
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "DIR") == 0) return {Completion::Kind::Dirs, {}};
  if (name == "FILE") return {Completion::Kind::Files, {}};
  return {};
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string completionSpec(const std::string& name, const std::vector<std::string>& commands) {
  const Completion completion = completionOf(name, commands);
  switch (completion.kind) {
    case Completion::Kind::Words: {
      std::string text = "words";
      for (const std::string& w : completion.words) text += " " + w;
      return text;
    }
    case Completion::Kind::Dirs:
      return "dirs";
    case Completion::Kind::Files:
      return "files";
    case Completion::Kind::None:
      break;
  }
  return "none";
}

CompletionTables completionTables(std::span<const DocumentedCommand> commands,
                                  std::string (*entry)(const std::string& key, const std::string& value)) {
  CompletionTables t;
  // The names are gathered in a pass of their own, since a COMMAND argument of the first command
  // must already offer the last one.
  std::vector<std::string> commandNames;
  for (const DocumentedCommand& c : commands) {
    t.names += (t.names.empty() ? "" : " ") + c.name;
    commandNames.push_back(c.name);
  }
  for (const DocumentedCommand& c : commands) {
    std::string all, withValue;
    if (c.line) {
      for (const Option& o : c.line->options) {
        all += o.name + " ";
        if (o.valueName.empty()) continue;
        withValue += (withValue.empty() ? "" : " ") + o.name;
        t.values += entry(c.name + " " + o.name, completionSpec(o.valueName, commandNames));
      }
      // Positions count from 0, so the first positional of sim is filed under "sim 0".
      for (std::size_t i = 0; i < c.line->positionals.size(); ++i) {
        t.positionals += entry(c.name + " " + std::to_string(i), completionSpec(c.line->positionals[i], commandNames));
      }
    }
    t.options += entry(c.name, all + "--help");
    t.valued += entry(c.name, withValue);
  }
  return t;
}

}  // namespace hosts
