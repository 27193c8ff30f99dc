// `lumiroll springboard`.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "hosts/springboard/springboard_host.h"

namespace hosts::springboard_host {
namespace {

// The host's options and where its commands come from.
struct SpringboardCommand {
  // The rows built below write into these members by reference, so this object must outlive the
  // command line made from it.
  SpringboardOptions options;
  std::string commands = "-";
};

CommandLine springboardCommandRows(SpringboardCommand& into) {
  CommandLine line = springboardCommandLine(into.options);
  line.options.push_back({"--commands", "FILE",
                          "where the commands come from as they arrive: - for standard input (the default), or a "
                          "file or named pipe; the bus reaches the host either way",
                          [&commands = into.commands](const std::string& v) -> std::optional<std::string> {
                            // Refused while parsing, so an empty name counts as a bad command line
                            // and never reaches open().
                            if (v.empty()) return "--commands needs - or a file";
                            commands = v;
                            return std::nullopt;
                          }});
  return line;
}

// Parses first and opens the input only afterwards, so a bad command line or a help request
// touches no file. A status from the parser ends the command there.
int springboardMain(const Args& args) {
  SpringboardCommand given;
  if (auto status = parseCommandLine(springboardCommandRows(given), args, std::cout, std::cerr)) return *status;
  const SpringboardOptions& options = given.options;
  const std::string& commands = given.commands;
  int input = STDIN_FILENO;
  if (commands != "-") {
    // Opening a named pipe for reading waits until a writer opens it, so the host starts only
    // then. A file really named - has to be given as ./- to get here.
    input = open(commands.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      std::cerr << "lumiroll " << kSubcommand.name << ": cannot read the commands from " << commands << ": "
                << std::strerror(errno) << '\n';
      return 1;
    }
  }
  const int status = runSpringboard(options, input, std::cout, std::cerr);
  // runSpringboard leaves the descriptor open, so the one opened here is closed here, while
  // standard input is left alone.
  if (input != STDIN_FILENO) close(input);
  return status;
}

}  // namespace

const Subcommand kSubcommand{"springboard",
                             "the home-screen process on the real clock and the session bus, taking commands from "
                             "standard input as they arrive",
                             springboardMain, rowsOf<SpringboardCommand, springboardCommandRows>};

}  // namespace hosts::springboard_host
