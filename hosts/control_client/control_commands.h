// `lumiroll lock|unlock|legibility|activator LISTENER|status --root DIR`: clients of the home-screen
// host that runs for DIR (`lumiroll springboard`). `status` prints the host's Status() JSON object (with
// --text, the same for a person). Exit 0 once the host has done it, 1 when no host
// runs for the root, it refuses, or it gives no answer within --timeout SECONDS (10 by default:
// "the home-screen host is not answering"), 2 for a bad command line.
#pragma once

#include "hosts/command_line/commands.h"

namespace hosts::control {

extern const Subcommand kLock;
extern const Subcommand kUnlock;
extern const Subcommand kLegibility;
extern const Subcommand kActivator;
extern const Subcommand kStatus;

}  // namespace hosts::control
