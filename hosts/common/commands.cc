#include "hosts/common/commands.h"

#include <cstdio>
#include <map>

namespace hosts {
namespace {

struct Entry {
  std::string help;
  CommandMain main;
};

std::map<std::string, Entry>& table() {
  static std::map<std::string, Entry> commands;
  return commands;
}

}  // namespace

bool registerCommand(const std::string& name, const std::string& help, CommandMain main) {
  table()[name] = Entry{help, std::move(main)};
  return true;
}

int runCommand(const std::string& name, int argc, char** argv) {
  auto it = table().find(name);
  if (it == table().end()) {
    std::fprintf(stderr, "lumiroll: unknown command '%s'\n%s", name.c_str(), commandsHelp().c_str());
    return 2;
  }
  return it->second.main(argc, argv);
}

std::string commandsHelp() {
  std::string out = "commands:\n";
  for (const auto& [name, entry] : table()) out += "  " + name + "  " + entry.help + "\n";
  return out;
}

}  // namespace hosts
