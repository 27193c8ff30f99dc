// Registers `lumiroll settings-run`.
#include <cstdio>
#include <iostream>

#include "hosts/common/commands.h"
#include "hosts/settings_run/settings_run.h"

namespace hosts {
namespace {

int settingsRunMain(int argc, char** argv) {
  std::string why;
  std::optional<SettingsRunOptions> options = parseSettingsRunArguments(argc, argv, &why);
  if (!options) {
    std::fprintf(stderr,
                 "settings-run: %s\nusage: lumiroll settings-run --root DIR [--photos DIR] "
                 "[--clock YYYY-MM-DDTHH:MM] [--screen WxH] [--can-open SCHEMES] < script\n",
                 why.c_str());
    return 2;
  }
  return runSettingsScript(*options, std::cin, std::cout, std::cerr);
}

const bool registered = registerCommand(
    "settings-run", "--root DIR [--photos DIR] [--clock T] [--screen WxH] [--can-open SCHEMES]  script the Settings app",
    settingsRunMain);

}  // namespace
}  // namespace hosts
