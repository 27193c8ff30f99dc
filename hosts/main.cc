// lumiroll: the command that runs every host of the system.
#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/common/commands.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumiroll COMMAND [ARGS]\n%s", hosts::commandsHelp().c_str());
    return 2;
  }
  return hosts::runCommand(argv[1], argc - 2, argv + 2);
}
