// Registers `lumiroll springboard`.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "hosts/common/commands.h"
#include "hosts/springboard/springboard_host.h"

namespace {

int springboardMain(int argc, char** argv) {
  std::string error;
  auto options = hosts::real::parseSpringboardArguments(std::vector<std::string>(argv, argv + argc), &error);
  if (!options) {
    std::cerr << "lumiroll springboard: " << error << "\nusage: lumiroll springboard --root DIR [--photos DIR] "
              << "[--screen WxH] [--seed N] [--bundle-id ID] [--no-activator] < commands\n";
    return 2;
  }
  return hosts::real::runSpringboard(*options, STDIN_FILENO, std::cout, std::cerr);
}

const bool registered = hosts::registerCommand(
    "springboard", "the home-screen process on the real clock, taking commands from standard input", springboardMain);

}  // namespace
