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

#include "hosts/command_line/commands.h"
#include "hosts/home_screen/home_screen_options.h"
#include "hosts/home_screen/home_screen_session.h"
#include "hosts/home_screen/script.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/virtual_run_loop.h"

namespace hosts::sim {

// The options every home-screen host takes, and the virtual clock's start.
struct SimOptions : home_screen::HomeScreenHostOptions {
  std::optional<foundation::TimePoint> clock;  // default: now, to the second
};

// `lumiroll sim`, its options bound to `options`.
CommandLine simCommandLine(SimOptions& options);
extern const Subcommand kSubcommand;

// The running simulation: the home-screen session on the virtual clock.
class Simulator {
 public:
  // Events go to `out`.
  Simulator(const SimOptions& options, std::ostream& out);

  // Installs the deliverables into the root and loads the tweak from there. An error text, or none.
  std::optional<std::string> loadTweak();
  // Runs one command; an error text for a command the simulated device refuses. The home screen's main
  // loop runs before and after each of its own commands. The commands of other processes do not run
  // it: what they post is delivered at the next home-screen command (or the end of the script), so
  // posts in a row may coalesce as on the device.
  std::optional<std::string> run(const home_screen::Command& command);
  // The end of the script: what is still queued is delivered.
  void finish();

  home_screen::HomeScreenSession& session() { return session_; }

 private:
  foundation::VirtualRunLoop loop_;
  home_screen::HomeScreenSession session_;
};

// Runs a script; events go to `out`, errors to `err`. Returns the exit status.
int runSimulator(const SimOptions& options, std::istream& script, std::ostream& out, std::ostream& err);

}  // namespace hosts::sim
