// `lumiroll settings`.
#include <iostream>

#include "hosts/settings_web/settings_web.h"

namespace hosts::web {
namespace {

int settingsWebMain(const Args& args) {
  SettingsWebOptions options;
  // Fills `options` in place; a status returned here ends the command before anything is served.
  if (auto status = parseCommandLine(settingsWebCommandLine(options), args, std::cout, std::cerr)) return *status;
  return runSettingsWeb(options, std::cout, std::cerr);
}

}  // namespace

// The header's extern declaration gives this const external linkage; settingsWebCommandLine()
// reads its name and summary.
const Subcommand kSubcommand{"settings", "the Settings app as a web page on this machine's loopback", settingsWebMain,
                             rowsOf<SettingsWebOptions, settingsWebCommandLine>};

}  // namespace hosts::web
