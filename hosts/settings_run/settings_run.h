// lumiroll settings-run: the Settings app, scripted. Installs the deliverables into the device root,
// loads the settings bundle from its folder there, starts on the bundle's root page and runs one
// command a line from the script (hosts/settings_run/script.h), printing JSON events.
//
// Events: "page" (dump), "notification" {"name"} for every Darwin post, "open-url" {"url"}, "log"
// {"text"}. An unknown command, class or row, or a row that cannot do what is asked, is an error on
// standard error naming the line, and exit status 2. Empty lines and lines starting with "#" are
// skipped.
#pragma once

#include <iosfwd>
#include <optional>

#include "hosts/command_line/commands.h"
#include "hosts/settings_app/settings_app.h"
#include "platform/foundation/run_loop.h"

namespace hosts::settings_run {

struct SettingsRunOptions {
  settings_app::SettingsAppOptions app;        // the device root, its photos, the screen, the apps
  bool createRoot = false;                     // the root may be missing: the host makes it
  std::optional<foundation::TimePoint> clock;  // default: the real time when the run starts
  bool bus = false;                            // posts reach the other processes over the session bus
};

// `lumiroll settings-run`, its options bound to `options`.
CommandLine settingsRunCommandLine(SettingsRunOptions& options);
extern const Subcommand kSubcommand;

// Runs the script; returns the exit status (0, 2 for a script error, 1 when the bundle cannot be
// installed or loaded).
int runSettingsScript(const SettingsRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err);

}  // namespace hosts::settings_run
