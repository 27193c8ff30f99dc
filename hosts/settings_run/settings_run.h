// lumiroll settings-run: the Settings app, scripted. Installs the deliverables into the device root,
// loads the settings bundle from its folder there, starts on the bundle's root page and runs one
// command a line from the script, printing JSON events.
//
//   open CLASS      a new page of that class on top, as a link row would push it
//   tap ID          tap the row with that identifier (or that label, when it has none)
//   set ID VALUE    work the row's control: on/off, a number, an entry's title, or text as typed
//   pick ID HH:MM   turn the wheels of the row's time picker to that time today
//   delete ID       delete the row in edit mode (the first of equal identifiers)
//   save            the navigation bar's right-hand button
//   back            close the top page
//   wait            run the main loop until nothing is pending
//   dump            print the top page
//
// Events: "page" (dump), "notification" {"name"} for every Darwin post, "open-url" {"url"}, "log"
// {"text"}. An unknown command, class or row, or a row that cannot do what is asked, is an error on
// standard error naming the line, and exit status 2. Empty lines and lines starting with "#" are
// skipped.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/run_loop.h"

namespace hosts {

struct SettingsRunOptions {
  std::filesystem::path root;
  std::optional<std::filesystem::path> photos;  // default: /var/mobile/Media/Albums under the root
  std::optional<foundation::TimePoint> clock;   // default: the real time when the run starts
  int screenWidth = 750;                        // pixels; the screen's bounds are these over scale 2
  int screenHeight = 1334;
  std::set<std::string> canOpen;                // URL schemes an installed app handles
};

// Parses the command line; none, with the reason in `why`, for bad or missing arguments.
std::optional<SettingsRunOptions> parseSettingsRunArguments(int argc, char** argv, std::string* why);

// Runs the script; returns the exit status (0, 2 for a script error, 1 when the bundle cannot be
// installed or loaded).
int runSettingsScript(const SettingsRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err);

// The Settings-app entry of the bundle: the page it opens first.
inline constexpr const char* kBundleRootPageClass = "LumirollSettingsListController";

}  // namespace hosts
