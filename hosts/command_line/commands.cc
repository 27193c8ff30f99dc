/*
 * Takes the program's arguments to a command's main or to one of the runner's own commands, and
 * returns the exit status. Commands passed in by the caller are looked up before the built-in
 * ones. The same two lists feed the help text, the hints for mistyped names, and, through
 * documentedCommands, the manual page and the shell completions. Wrong use of the runner itself
 * gives status 2 with a message on stderr.
 */
#include "hosts/command_line/commands.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "hosts/command_line/bash_completion.h"
#include "hosts/command_line/fish_completion.h"
#include "hosts/command_line/manual_page.h"
#include "hosts/command_line/nearest_name.h"
#include "hosts/command_line/text_wrap.h"
#include "hosts/command_line/version.h"
#include "hosts/command_line/zsh_completion.h"

namespace hosts {
namespace {

// The runner's own commands: they need the table, or nothing at all.
enum class BuiltIn { Help, Version, Manual, Completion };

// The line serves for parsing, for the command list and for the documentation; "which" selects the
// action in runBuiltIn.
struct BuiltInCommand {
  BuiltIn which;
  CommandLine line;
};

// Built at the first call and unchanged afterwards, so the pointers that findBuiltIn returns stay
// valid until the program exits.
const std::vector<BuiltInCommand>& builtIns() {
  static const std::vector<BuiltInCommand> all = {
      {BuiltIn::Help, {"help", "lists the commands; help COMMAND shows one command's help", {}, {"COMMAND"}}},
      {BuiltIn::Version, {"version", "prints the version (also lumiroll --version)"}},
      {BuiltIn::Manual, {"manual", "prints the manual page as roff (man -l - shows it)"}},
      {BuiltIn::Completion,
       {"completion", "prints the bash, zsh or fish completion of the lumiroll command", {}, {"bash|zsh|fish"}}},
  };
  return all;
}

constexpr std::size_t kSummaryColumn = 18;

// Pads the name so that summaries line up, with at least two spaces between. "status" takes 8
// columns with its indent and is padded to 18; a name of 20 letters takes 22, so its summary
// starts at column 24.
void addRow(std::string& text, std::string_view name, std::string_view summary, std::size_t width) {
  std::string head = "  " + std::string(name);
  head.resize(std::max<std::size_t>(head.size() + 2, kSummaryColumn), ' ');
  text += wrapLine(head + std::string(summary), width, kSummaryColumn) + "\n";
}

std::string commandList(std::span<const Subcommand* const> commands) {
  const std::size_t width = helpWidth();
  std::string text = "usage: lumiroll COMMAND [ARGS]   (lumiroll COMMAND --help for one command)\n\ncommands:\n";
  for (const Subcommand* c : commands) addRow(text, c->name, c->summary, width);
  for (const BuiltInCommand& b : builtIns()) addRow(text, b.line.command, b.line.summary, width);
  return text;
}

// "lumiroll: unknown command 'statsu' (did you mean 'status'?)" and where to look, for a name that is
// no command.
std::string unknownCommand(std::span<const Subcommand* const> commands, const std::string& prefix,
                           const std::string& name) {
  // Built-in names are candidates as well, so a slip in "completion" gets a hint just like one in
  // a caller's command.
  std::vector<std::string> names;
  for (const Subcommand* c : commands) names.emplace_back(c->name);
  for (const BuiltInCommand& b : builtIns()) names.push_back(b.line.command);
  std::string text = prefix + ": unknown command '" + name + "'";
  if (auto near = nearestName(name, names)) text += " (did you mean '" + *near + "'?)";
  return text + "\nTry 'lumiroll --help' for the list of commands.\n";
}

// Compares the exact name and gives null when there is none; callers test for that before use.
const Subcommand* find(std::span<const Subcommand* const> commands, std::string_view name) {
  for (const Subcommand* c : commands) {
    if (c->name == name) return c;
  }
  return nullptr;
}

const BuiltInCommand* findBuiltIn(std::string_view name) {
  for (const BuiltInCommand& b : builtIns()) {
    if (b.line.command == name) return &b;
  }
  return nullptr;
}

int runBuiltIn(std::span<const Subcommand* const> commands, const BuiltInCommand& builtIn, const Args& args) {
  std::vector<std::string> positionals;
  // A status from the parse ends the command here, as for --help or wrong arguments. The
  // completion branch below reads positionals[0] and so relies on the parse refusing a call
  // without it.
  if (auto status = parseCommandLine(builtIn.line, args, std::cout, std::cerr, &positionals)) return *status;
  switch (builtIn.which) {
    case BuiltIn::Help:
      break;  // handled before the parse: its argument is optional
    case BuiltIn::Version:
      std::cout << "lumiroll " << lumirollVersion() << '\n';
      return 0;
    case BuiltIn::Manual:
      // Defaults that name the user's folders are said as any reader's, not as this machine's user has
      // them: the page is built once, on the build machine, for everyone.
      setenv("HOME", "~", 1);
      // With these unset, folders fall back to ones under HOME. Both changes to the environment
      // must come before documentedCommands, which builds the rows and their texts.
      for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) unsetenv(name);
      std::cout << manualPage(documentedCommands(commands), lumirollVersion(), lumirollReleaseDate());
      return 0;
    case BuiltIn::Completion:
      if (positionals[0] == "bash") {
        std::cout << bashCompletion(documentedCommands(commands));
      } else if (positionals[0] == "zsh") {
        std::cout << zshCompletion(documentedCommands(commands));
      } else if (positionals[0] == "fish") {
        std::cout << fishCompletion(documentedCommands(commands));
      } else {
        // The parse does not settle which shell was named, so an unknown one is answered here,
        // with the usage line.
        std::cerr << "lumiroll completion: only bash, zsh and fish are known, not '" << positionals[0] << "'\n"
                  << usage(builtIn.line) << '\n';
        return 2;
      }
      return 0;
  }
  return 2;
}

}  // namespace

// Builds the rows without calling the command's main. A command with no row maker gives nullopt
// and is still listed by name and summary.
std::optional<CommandLine> describeCommand(const Subcommand& command) {
  if (!command.commandLine) return std::nullopt;
  return command.commandLine();
}

std::vector<DocumentedCommand> documentedCommands(std::span<const Subcommand* const> commands) {
  std::vector<DocumentedCommand> all;
  for (const Subcommand* c : commands) {
    all.push_back({std::string(c->name), std::string(c->summary), describeCommand(*c)});
  }
  // Built-in commands come after the caller's, in the same order as in the help text.
  for (const BuiltInCommand& b : builtIns()) all.push_back({b.line.command, b.line.summary, b.line});
  return all;
}

int runCommand(std::span<const Subcommand* const> commands, int argc, char** argv) {
  // Skips the program's name. With argc 0 both ends are argv, so the list is empty and nothing
  // past the array is read.
  const Args args(argv + std::min(argc, 1), argv + argc);
  if (args.empty()) {
    std::cerr << "lumiroll: no command given\n" << commandList(commands);
    return 2;
  }
  const std::string& name = args[0];
  // A bare "help" is answered here, so args[1] exists in the "help" branch below.
  if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
    std::cout << wrapLine("lumiroll: rotates the lock-screen and home-screen wallpapers of a device from photo albums",
                          helpWidth(), 2)
              << "\n\n" << commandList(commands);
    return 0;
  }
  // Takes the same path as "lumiroll version", so further arguments meet the same parse. The
  // lookup cannot give null, as the name is in the built-in table.
  if (name == "--version") return runBuiltIn(commands, *findBuiltIn("version"), Args(args.begin() + 1, args.end()));
  if (name == "help") {
    // `help --help` is help's own help; `help COMMAND` is COMMAND's.
    const BuiltInCommand& self = *findBuiltIn("help");
    const bool askingHelp = args[1] == "--help" || args[1] == "-h";
    // Three forms go to help's own parse: a request for its help, more than one argument, or an
    // option such as "help --all". A single plain name skips it. If the parse returns no status,
    // control goes on to the lookup below.
    if (askingHelp || args.size() > 2 || args[1].rfind("-", 0) == 0) {
      std::vector<std::string> positionals;
      if (auto status = parseCommandLine(self.line, Args(args.begin() + 1, args.end()), std::cout, std::cerr, &positionals)) {
        return *status;
      }
    }
    const Subcommand* c = find(commands, args[1]);
    const BuiltInCommand* b = findBuiltIn(args[1]);
    if (!c && !b) {
      std::cerr << unknownCommand(commands, "lumiroll help", args[1]);
      return 2;
    }
    // Asks the command itself for its help, so the text is the same as for "lumiroll COMMAND
    // --help".
    return c ? c->main({"--help"}) : runBuiltIn(commands, *b, {"--help"});
  }
  const Args rest(args.begin() + 1, args.end());
  // The caller's command wins if it shares its name with a built-in one; "help" and "--version"
  // have been handled before this point.
  if (const Subcommand* c = find(commands, name)) return c->main(rest);
  if (const BuiltInCommand* b = findBuiltIn(name)) return runBuiltIn(commands, *b, rest);
  std::cerr << unknownCommand(commands, "lumiroll", name);
  return 2;
}

}  // namespace hosts
