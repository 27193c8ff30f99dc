// The subcommands of the lumiroll command, each registered by its host.
#pragma once

#include <functional>
#include <string>

namespace hosts {

using CommandMain = std::function<int(int argc, char** argv)>;

// Registers a subcommand; the registrations live in the hosts' own files.
bool registerCommand(const std::string& name, const std::string& help, CommandMain main);
int runCommand(const std::string& name, int argc, char** argv);
std::string commandsHelp();

}  // namespace hosts
