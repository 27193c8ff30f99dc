// lumiroll settings: the Settings app as a web page. The settings bundle is loaded from the device
// root as the scripted host loads it, its pages are served as JSON and drawn by the page script,
// and each change comes back as one request that works the row on the main thread. A device view at
// the same address shows the home-screen host's wallpapers and drives it.
//
// Routes (every response carries the headers of web_server.h; every request needs proof of the run's
// token: its header, the session cookie, or, for GET, the address printed, "/?token=HEX"):
//   GET  /            the Settings app          GET /device        the device view
//   GET  /assets/...  compiled-in style, scripts and icons
//   POST /api/page    {"tab", "path": [step, ...]}  the page reached by tapping those rows from the
//                     root, in that browser tab's own page stack
//   POST /api/act     {"tab", "path", "op", "row", "id", "value"}  work a row of that page (see act())
//   GET  /api/events  server-sent events: "rows" (a library walk ended), "prefs" (the preferences
//                     file changed), "device" (a host event)
//   POST /api/device  {"op": "lock"|"unlock"|"legibility"|"activator"|"status", "listener"}: the
//                     host's status, with "recent", the last wallpapers applied; answered without
//                     holding up other requests, 504 "the home-screen host is not answering" past
//                     the deadline
//   GET  /wallpaper/lock.jpg, /wallpaper/home.jpg, /wallpaper/recent?id=N, /photo?album=A&name=P
//                     the device's images
#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>

#include "hosts/command_line/commands.h"
#include "hosts/settings_app/settings_app.h"
#include "hosts/settings_web/request_rules.h"

namespace hosts::web {

// How long the device view waits for the home-screen host before it says the host is not answering.
inline constexpr std::chrono::milliseconds kDeviceDeadline{5000};

struct SettingsWebOptions {
  settings_app::SettingsAppOptions app;
  ListenAddress listen{"127.0.0.1", 7420};
  bool listenGiven = false;
  std::chrono::milliseconds deviceDeadline = kDeviceDeadline;
  bool freePortWhenBusy = false;  // when `listen` is taken, a free port of the same host instead
};

// `lumiroll settings`, its options bound to `options`.
CommandLine settingsWebCommandLine(SettingsWebOptions& options);
extern const Subcommand kSubcommand;

// Serves until SIGINT or SIGTERM; prints a "listening" event with the address to open, then the
// app's events. While it serves, that address is in its address file (address_file.h). Returns the exit status (0; 1 when the bundle cannot be loaded or the address not
// bound).
int runSettingsWeb(const SettingsWebOptions& options, std::ostream& out, std::ostream& err);

}  // namespace hosts::web
