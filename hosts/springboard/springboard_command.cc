// `lumiroll springboard`.
#include <unistd.h>

#include <iostream>

#include "hosts/springboard/springboard_host.h"

namespace hosts::springboard_host {
namespace {

int springboardMain(const Args& args) {
  SpringboardOptions options;
  if (auto status = parseCommandLine(springboardCommandLine(options), args, std::cout, std::cerr)) return *status;
  return runSpringboard(options, STDIN_FILENO, std::cout, std::cerr);
}

}  // namespace

const Subcommand kSubcommand{"springboard",
                             "the home-screen process on the real clock, taking commands from standard input as they arrive",
                             springboardMain};

}  // namespace hosts::springboard_host
