// `lumiroll settings-run`.
#include <iostream>

#include "hosts/settings_run/settings_run.h"

namespace hosts::settings_run {
namespace {

int settingsRunMain(const Args& args) {
  SettingsRunOptions options;
  // The command line is bound to options, so parsing fills it before the script runs. A status
  // from the parser ends the run there, and standard input is left unread.
  if (auto status = parseCommandLine(settingsRunCommandLine(options), args, std::cout, std::cerr)) return *status;
  return runSettingsScript(options, std::cin, std::cout, std::cerr);
}

}  // namespace

const Subcommand kSubcommand{"settings-run", "the Settings app, headless: pages of the settings bundle driven by a script",
                             settingsRunMain, rowsOf<SettingsRunOptions, settingsRunCommandLine>};

}  // namespace hosts::settings_run
