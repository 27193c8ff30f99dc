// lumiroll: the command that runs every host of the system. One row per subcommand.
#include "hosts/check/check_commands.h"
#include "hosts/command_line/commands.h"
#include "hosts/command_line/imaging_start.h"
#include "hosts/control_client/control_commands.h"
#include "hosts/demo/demo_commands.h"
#include "hosts/desktop/desktop_commands.h"
#include "hosts/settings_run/settings_run.h"
#include "hosts/settings_web/settings_web.h"
#include "hosts/sim/simulator.h"
#include "hosts/springboard/springboard_host.h"

namespace {

// Each row is the address of a constant defined in its host's own module. This table is all that
// main hands to runCommand as its choice of commands, so a subcommand without a row here cannot be
// reached through it.
const hosts::Subcommand* const kCommands[] = {
    &hosts::demo::kDemo,
    &hosts::sim::kSubcommand,
    &hosts::springboard_host::kSubcommand,
    &hosts::settings_run::kSubcommand,
    &hosts::web::kSubcommand,
    &hosts::check::kCheck,
    &hosts::check::kKeys,
    &hosts::control::kLock,
    &hosts::control::kUnlock,
    &hosts::control::kLegibility,
    &hosts::control::kActivator,
    &hosts::control::kStatus,
    &hosts::demo::kSamplePhotos,
    &hosts::demo::kImageStats,
    &hosts::desktop_host::kDesktop,
    &hosts::desktop_host::kService,
};

}  // namespace

int main(int argc, char** argv) {
  // Runs once ahead of the dispatch, so it is done before any subcommand starts, whichever row is
  // picked.
  hosts::startImaging();
  // What the subcommand gives back becomes the exit status of the process.
  return hosts::runCommand(kCommands, argc, argv);
}
