/*
 * Writes a bash script made of two parts: tables filled from the command rows, and a fixed
 * completer function that looks words up in them. The completer finds the command in the second
 * word, then decides whether the cursor is at an option's value, an option or a positional
 * argument. The first word of the table entry found (dirs, files or words) says what to offer;
 * with no entry it offers nothing.
 */
#include "hosts/command_line/bash_completion.h"

#include "hosts/command_line/completion_kinds.h"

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

// Positional arguments are looked up by number, counted from 0 with options and their values
// skipped. For "lumiroll try --mode fast start " the count passes "--mode fast", takes "start" as
// one argument and looks up "try 1".
std::string bashCompletion(std::span<const DocumentedCommand> commands) {
  // Renders one table row: key "try --mode" with value "words fast slow" becomes ['try
  // --mode']='words fast slow'.
  const CompletionTables t = completionTables(commands, [](const std::string& key, const std::string& value) {
    return "  [" + shellQuoted(key) + "]=" + shellQuoted(value) + "\n";
  });
  // The arrays are declared with -A because their keys are text, and with -g so that they stay
  // global when the script is sourced inside a function. The names here must match those that the
  // completer reads.
  return "# bash completion for lumiroll, made by `lumiroll completion bash` from its command table.\n"
         "_lumiroll_commands=" + shellQuoted(t.names) + "\n" +
         "declare -gA _lumiroll_options=(\n" + t.options + ")\n" +
         "declare -gA _lumiroll_valued=(\n" + t.valued + ")\n" +
         "declare -gA _lumiroll_values=(\n" + t.values + ")\n" +
         "declare -gA _lumiroll_positionals=(\n" + t.positionals + ")" + kCompleter;
}

}  // namespace hosts
