/*
 * Generates a bash script in two halves: data tables written from the command rows, then the fixed
 * completer that looks words up in them. Options and valued options are keyed by command name,
 * option values by "command option" and arguments by "command index", so a change to a key here
 * needs the same change in the script. The values and arguments hold the text completionSpec
 * makes, whose first word _lumiroll_reply switches on.
 */
#include "hosts/common/bash_completion.h"

#include "hosts/common/completion_kinds.h"

namespace hosts {
namespace {

// The function that reads the tables below: the command is the first word; an option's value is
// typed after "--flag " or "--flag=" (bash splits words at '='); the others are arguments, counted.
constexpr const char* kCompleter = R"(
_lumiroll_reply() {
  local kind=${1%% *} words=
  [[ $1 == *" "* ]] && words=${1#* }
  case $kind in
    dirs) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
    files) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    words) mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur") ;;
  esac
}

_lumiroll() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command=${COMP_WORDS[1]} option=
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    _lumiroll_reply "words $_lumiroll_commands --help --version"
    return
  fi
  [[ -n ${_lumiroll_options[$command]+set} ]] || return
  local valued=" ${_lumiroll_valued[$command]} "
  if [[ $cur == "=" ]]; then
    option=$prev cur=
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 2)); then
    option=${COMP_WORDS[COMP_CWORD-2]}
  elif [[ $prev == --* ]]; then
    option=$prev
  fi
  if [[ -n $option && $valued == *" $option "* ]]; then
    _lumiroll_reply "${_lumiroll_values[$command $option]:-none}"
    return
  fi
  if [[ $cur == -* ]]; then
    _lumiroll_reply "words ${_lumiroll_options[$command]}"
    return
  fi
  local i=2 position=0 word
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    if [[ ${COMP_WORDS[i+1]} == "=" ]]; then
      ((i += 3))
    elif [[ $word == --* && $valued == *" $word "* ]]; then
      ((i += 2))
    else
      [[ $word == -* ]] || ((position++))
      ((i++))
    fi
  done
  _lumiroll_reply "${_lumiroll_positionals[$command $position]:-none}"
}
complete -F _lumiroll lumiroll
)";

}  // namespace

std::string bashCompletion(std::span<const DocumentedCommand> commands) {
  std::string names;
  // Collected in a pass of its own, because a row of the first command may already need the full
  // list for a COMMAND argument.
  std::vector<std::string> commandNames;
  for (const DocumentedCommand& c : commands) {
    names += (names.empty() ? "" : " ") + c.name;
    commandNames.push_back(c.name);
  }
  std::string options, valued, values, positionals;
  for (const DocumentedCommand& c : commands) {
    std::string all, withValue;
    if (c.line) {
      // Each name leaves a trailing space for the --help added below: --root and --seed give
      // "--root --seed --help", and a command without options gives just "--help".
      for (const Option& o : c.line->options) {
        all += o.name + " ";
        // An option without a value stays out of the valued table, so the script does not take the
        // word after it as its value.
        if (o.valueName.empty()) continue;
        withValue += (withValue.empty() ? "" : " ") + o.name;
        values += "  [" + shellQuoted(c.name + " " + o.name) + "]=" + shellQuoted(completionSpec(o.valueName, commandNames)) + "\n";
      }
      for (std::size_t i = 0; i < c.line->positionals.size(); ++i) {
        // The index counts from 0 as the script's position does: in "lumiroll help s", no argument
        // precedes the cursor, so the key looked up is "help 0".
        positionals += "  [" + shellQuoted(c.name + " " + std::to_string(i)) + "]=" +
                       shellQuoted(completionSpec(c.line->positionals[i], commandNames)) + "\n";
      }
    }
    // Written even when the command has no line, since the script offers nothing for a command
    // missing from this table.
    options += "  [" + shellQuoted(c.name) + "]=" + shellQuoted(all + "--help") + "\n";
    valued += "  [" + shellQuoted(c.name) + "]=" + shellQuoted(withValue) + "\n";
  }
  // declare needs -g because completion files are often sourced inside a function, where the
  // tables would otherwise be local and gone by the first Tab. kCompleter begins with a newline,
  // so the last table's bracket adds none.
  return "# bash completion for lumiroll, made by `lumiroll completion bash` from its command table.\n"
         "_lumiroll_commands=" + shellQuoted(names) + "\n" +
         "declare -gA _lumiroll_options=(\n" + options + ")\n" +
         "declare -gA _lumiroll_valued=(\n" + valued + ")\n" +
         "declare -gA _lumiroll_values=(\n" + values + ")\n" +
         "declare -gA _lumiroll_positionals=(\n" + positionals + ")" + kCompleter;
}

}  // namespace hosts
