// `lumiroll springboard`: the home-screen process on the real clock and the GLib main loop, with the
// tweak installed into a device root and loaded from there as the substrate would. It launches by
// itself, then takes the simulator's commands from its input as they arrive, on the loop.
//
//   lumiroll springboard [--root DIR] [--photos DIR] [--screen WxH] [--seed N] [--bundle-id ID]
//                        [--no-activator] [--desktop auto|gnome|kde|files]  < commands
//
// Commands: those of `lumiroll sim` except `advance` (time passes by itself), and `quit`. Each
// home-screen command runs once the work of the one before has run; the commands of other processes
// (set, unset, prefs-file, post) follow each other at once, so posts in a row may coalesce. Events are
// printed as the simulator prints them, "t" being the real local time. A setting of the system clock
// or a change of time zone re-aligns the status bar's clock and changes the day when it differs.
// On a desktop (see hosts/desktop) the wallpapers are shown there too and the session's locks lock.
//
// Exit status 0 after `quit` or the end of the input, once the work in hand has run; 2 for a bad
// command line or a bad or refused command (nothing after it runs); 1 when the device root or the
// tweak cannot be set up, or the input cannot be read, or another host serves the root (0 with
// --unless-running).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "hosts/command_line/commands.h"
#include "hosts/desktop/desktop_host.h"
#include "hosts/home_screen/home_screen_options.h"

namespace hosts::springboard_host {

struct SpringboardOptions : home_screen::HomeScreenHostOptions {
  desktop_host::DesktopHostOptions desktop;
  // --unless-running: another host serving the root ends this one with status 0, not 1 (the user
  // service and the autostart entry may both start one; the first serves, the other is not needed).
  bool unlessRunning = false;
};

// `lumiroll springboard`, its options bound to `options`.
CommandLine springboardCommandLine(SpringboardOptions& options);
extern const Subcommand kSubcommand;

// Runs the home screen until `quit` or the end of `input` (a file descriptor, left open); events go
// to `out`, errors to `err`. Returns the exit status.
int runSpringboard(const SpringboardOptions& options, int input, std::ostream& out, std::ostream& err);

}  // namespace hosts::springboard_host
