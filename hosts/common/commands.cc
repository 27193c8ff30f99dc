/*
 * Picks a subcommand by the first argument and returns its status as the program's. Requests for
 * help print the command list to standard output with status 0, while a missing or unknown command
 * prints it to standard error with status 2.
 */
#include "hosts/common/commands.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace hosts {
namespace {

std::string commandList(std::span<const Subcommand* const> commands) {
  std::string text = "usage: lumiroll COMMAND [ARGS]   (lumiroll COMMAND --help for one command)\n\ncommands:\n";
  for (const Subcommand* c : commands) {
    std::string name = "  " + std::string(c->name);
    // Pads to 18 columns but leaves at least two spaces: "  sim" grows from 5 to 18, and a
    // 16-letter name from 18 to 20.
    name.resize(std::max<std::size_t>(name.size() + 2, 18), ' ');
    text += name + std::string(c->summary) + "\n";
  }
  return text;
}

const Subcommand* find(std::span<const Subcommand* const> commands, std::string_view name) {
  for (const Subcommand* c : commands) {
    if (c->name == name) return c;
  }
  return nullptr;
}

}  // namespace

int runCommand(std::span<const Subcommand* const> commands, int argc, char** argv) {
  // The min keeps the range valid when argc is 0 and there is no program name to skip.
  const Args args(argv + std::min(argc, 1), argv + argc);
  if (args.empty()) {
    std::cerr << "lumiroll: no command given\n" << commandList(commands);
    return 2;
  }
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
    std::cout << "lumiroll: rotates the lock-screen and home-screen wallpapers of a device from photo albums\n\n"
              << commandList(commands);
    return 0;
  }
  if (name == "help") {
    const Subcommand* c = find(commands, args[1]);
    // args[1] exists here, because a lone "help" was answered above.
    if (!c || args.size() > 2) {
      std::cerr << "lumiroll help: unknown command '" << args[1] << "'\n" << commandList(commands);
      return 2;
    }
    return c->main({"--help"});
  }
  const Subcommand* c = find(commands, name);
  if (!c) {
    std::cerr << "lumiroll: unknown command '" << name << "'\n" << commandList(commands);
    return 2;
  }
  return c->main(Args(args.begin() + 1, args.end()));
}

}  // namespace hosts
