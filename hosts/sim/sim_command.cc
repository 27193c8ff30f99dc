// Registers `lumiroll sim`.
#include <iostream>
#include <string>
#include <vector>

#include "hosts/common/commands.h"
#include "hosts/sim/simulator.h"

namespace {

int simMain(int argc, char** argv) {
  std::string error;
  auto options = hosts::sim::parseSimArguments(std::vector<std::string>(argv, argv + argc), &error);
  if (!options) {
    std::cerr << "lumiroll sim: " << error << "\nusage: lumiroll sim --root DIR [--photos DIR] "
              << "[--clock YYYY-MM-DDTHH:MM] [--seed N] [--bundle-id ID] [--screen WxH] [--no-activator] < script\n";
    return 2;
  }
  return hosts::sim::runSimulator(*options, std::cin, std::cout, std::cerr);
}

const bool registered = hosts::registerCommand("sim", "the home-screen process on a virtual clock, driven by a script",
                                               simMain);

}  // namespace
