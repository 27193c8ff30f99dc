// `lumiroll sim`.
#include <iostream>

#include "hosts/sim/simulator.h"

namespace hosts::sim {
namespace {

// Parsing fills `options` through the rows that simCommandLine ties to it; when parsing yields a
// status, that becomes the exit status and no simulator is built.
int simMain(const Args& args) {
  SimOptions options;
  if (auto status = parseCommandLine(simCommandLine(options), args, std::cout, std::cerr)) return *status;
  return runSimulator(options, std::cin, std::cout, std::cerr);
}

}  // namespace

const Subcommand kSubcommand{"sim", "the home-screen process on a virtual clock, driven by a script", simMain,
                             rowsOf<SimOptions, simCommandLine>};

}  // namespace hosts::sim
