/*
 * Writes the fish completion script as a series of `complete` lines. fishCompletion emits the
 * helper function and the rows for the subcommand names, then for each command the rows of its
 * options and positionals, guarded by __lumiroll_at so that they show only after that command.
 * offered turns a value name into arguments of `complete`. Each command also gets a global
 * variable listing its value-taking options, which the helper reads to count positionals.
 */
#include "hosts/command_line/fish_completion.h"

#include <vector>

#include "hosts/command_line/completion_kinds.h"

namespace hosts {
namespace {

// `__lumiroll_at COMMAND [POSITION]`: whether the line is COMMAND's (and its next argument the one at
// POSITION, options and their values not counted). The options that take a value are in
// __lumiroll_valued_COMMAND.
constexpr const char* kHelpers = R"(function __lumiroll_at --argument-names command position
    set -l words (commandline -opc)
    test (count $words) -ge 2; and test "$words[2]" = "$command"; or return 1
    test -z "$position"; and return 0
    set -l valued (string split ' ' -- (eval echo \$__lumiroll_valued_(string replace -a -- - _ $command)))
    set -l n 0
    set -l skip 0
    for word in $words[3..-1]
        if test $skip -eq 1
            set skip 0
        else if string match -q -- '--*=*' $word
        else if contains -- $word $valued
            set skip 1
        else if not string match -q -- '-*' $word
            set n (math $n + 1)
        end
    end
    test $n -eq $position
end
)";

// The arguments of `complete` that offer what `name` takes.
std::string offered(const std::string& name, const std::vector<std::string>& commands) {
  const Completion completion = completionOf(name, commands);
  switch (completion.kind) {
    case Completion::Kind::Words: {
      std::string words;
      for (const std::string& w : completion.words) words += (words.empty() ? "" : " ") + w;
      // -x requires an argument and rules out files; fish splits the one quoted string at its
      // spaces into separate words.
      return " -x -a " + shellQuoted(words);
    }
    case Completion::Kind::Dirs:
      // The command substitution stays in single quotes, so fish runs it at completion time on the
      // token being typed, not when the script loads.
      return " -x -a '(__fish_complete_directories (commandline -ct))'";
    case Completion::Kind::Files:
      // -F brings files back in spite of the script-wide `complete -c lumiroll -f`.
      return " -r -F";
    case Completion::Kind::None:
      break;
  }
  return " -x";
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::string fishCompletion(std::span<const DocumentedCommand> commands) {
  std::vector<std::string> names;
  for (const DocumentedCommand& c : commands) names.push_back(c.name);
  std::string text =
      "# fish completion for lumiroll, made by `lumiroll completion fish` from its command table.\n"
      "complete -c lumiroll -f\n" + std::string(kHelpers) +
      "complete -c lumiroll -n __fish_use_subcommand -l help -d 'list the commands'\n"
      "complete -c lumiroll -n __fish_use_subcommand -l version -d 'print the version'\n";
  for (const DocumentedCommand& c : commands) {
    text += "complete -c lumiroll -n __fish_use_subcommand -a " + shellQuoted(c.name) + " -d " +
            shellQuoted(firstLine(c.summary)) + "\n";
  }
  for (const DocumentedCommand& c : commands) {
    // A fish variable name cannot hold a hyphen, so each becomes an underscore. __lumiroll_at
    // makes the same replacement; if the two differed, it would count option values as
    // positionals.
    std::string variable = c.name;
    for (char& ch : variable) ch = ch == '-' ? '_' : ch;
    const std::string at = " -n " + shellQuoted("__lumiroll_at " + c.name);
    std::string valued;
    if (c.line) {
      for (const Option& o : c.line->options) {
        // -l wants the long option without its dashes, so --root becomes root; option names must
        // start with "--".
        std::string row = "complete -c lumiroll" + at + " -l " + o.name.substr(2) + " -d " + shellQuoted(o.help);
        if (!o.valueName.empty()) {
          row += offered(o.valueName, names);
          valued += (valued.empty() ? "" : " ") + o.name;
        }
        text += row + "\n";
      }
      for (std::size_t i = 0; i < c.line->positionals.size(); ++i) {
        const std::string offer = offered(c.line->positionals[i], names);
        // A bare " -x" offers nothing for this position, and files are already off for the whole
        // command, so the row is left out.
        if (offer == " -x") continue;
        text += "complete -c lumiroll -n " + shellQuoted("__lumiroll_at " + c.name + " " + std::to_string(i)) + offer + "\n";
      }
    }
    text += "complete -c lumiroll" + at + " -l help -d 'print this help and exit'\n";
    text += "set -g __lumiroll_valued_" + variable + " " + shellQuoted(valued) + "\n";
  }
  return text;
}

}  // namespace hosts
