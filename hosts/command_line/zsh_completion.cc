/*
 * Generates a zsh completion script by joining tables made from the command rows to a fixed
 * completer function. At completion time the function looks up the command's options, then the
 * kind of the word wanted: under "command option" for a value, under "command position", counted
 * from 0, for an argument. A missing entry becomes "none", which offers nothing.
 */
#include "hosts/command_line/zsh_completion.h"

#include <vector>

#include "hosts/command_line/completion_kinds.h"

namespace hosts {
namespace {

// Reads the tables: the command is the second word; an option's value follows "--flag " or is typed
// after "--flag="; the other words are arguments, counted.
constexpr const char* kCompleter = R"(
_lumiroll_reply() {
  local kind=${1%% *} choices=
  [[ $1 == *" "* ]] && choices=${1#* }
  case $kind in
    dirs) _files -/ ;;
    files) _files ;;
    words) compadd -- ${=choices} ;;
  esac
}

_lumiroll() {
  local command=${words[2]} cur=${words[CURRENT]} prev=${words[CURRENT-1]} option=
  if (( CURRENT == 2 )); then
    _lumiroll_reply "words $_lumiroll_commands --help --version"
    return
  fi
  (( ${+_lumiroll_options[$command]} )) || return 1
  local valued=" ${_lumiroll_valued[$command]} "
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    compset -P '*='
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
  local i=3 position=0 word
  while (( i < CURRENT )); do
    word=${words[i]}
    if [[ $word == --*=* ]]; then
      (( i++ ))
    elif [[ $word == --* && $valued == *" $word "* ]]; then
      (( i += 2 ))
    else
      [[ $word == -* ]] || (( position++ ))
      (( i++ ))
    fi
  done
  _lumiroll_reply "${_lumiroll_positionals[$command $position]:-none}"
}

if [[ $zsh_eval_context[-1] == loadautofunc ]]; then
  _lumiroll "$@"
else
  compdef _lumiroll lumiroll
fi
)";

}  // namespace

std::string zshCompletion(std::span<const DocumentedCommand> commands) {
  // Makes one line of a zsh associative array, whose literal alternates keys and values; quoting
  // keeps a key such as "sim --root" one word.
  const CompletionTables t = completionTables(commands, [](const std::string& key, const std::string& value) {
    return "  " + shellQuoted(key) + " " + shellQuoted(value) + "\n";
  });
  // compinit reads "#compdef" from the first line, so nothing may precede it. When autoloaded, the
  // file's body runs as a function, where typeset without -g would make the tables local and lose
  // them for later completions.
  return "#compdef lumiroll\n"
         "# zsh completion for lumiroll, made by `lumiroll completion zsh` from its command table.\n"
         "typeset -g _lumiroll_commands=" + shellQuoted(t.names) + "\n" +
         "typeset -gA _lumiroll_options=(\n" + t.options + ")\n" +
         "typeset -gA _lumiroll_valued=(\n" + t.valued + ")\n" +
         "typeset -gA _lumiroll_values=(\n" + t.values + ")\n" +
         "typeset -gA _lumiroll_positionals=(\n" + t.positionals + ")" + kCompleter;
}

}  // namespace hosts
