// `lumiroll sim`: the home-screen process on a virtual clock, with the tweak installed into a device
// root and loaded from there as the substrate would, driven by a script.
//
//   lumiroll sim --root DIR [--photos DIR] [--clock YYYY-MM-DDTHH:MM] [--seed N] [--bundle-id ID]
//                [--screen WxH] [--no-activator]  < script
//
// Output: one JSON object per line ("t", "event", fields): "log" {"text"}, "motion" {"enabled"},
// "wallpaper" {"screen", "album", "index", "asset", "blurred", "radius" (when blurred), "path"},
// "timer" {"action": "armed", "fire"} / {"action": "invalidated"} / {"action": "fired"},
// "moment" {"time"}, "activator" {"listener", "handled"}, "state" {"lumiroll", "tempovue", "switchers"}.
// Exit status 0 at the end of the script; 2 for a bad command line or script line (nothing after it
// runs); 1 when the device root or the tweak cannot be set up.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/commands.h"
#include "hosts/home_screen/home_screen_options.h"
#include "platform/foundation/run_loop.h"

namespace hosts::sim {

// The options every home-screen host takes, and the virtual clock's start.
struct SimOptions : home_screen::HomeScreenHostOptions {
  std::optional<foundation::TimePoint> clock;  // default: now, to the second
};

// `lumiroll sim`, its options bound to `options`.
CommandLine simCommandLine(SimOptions& options);
extern const Subcommand kSubcommand;

// Runs a script; events go to `out`, errors to `err`. Returns the exit status.
int runSimulator(const SimOptions& options, std::istream& script, std::ostream& out, std::ostream& err);

}  // namespace hosts::sim
