// The monitors of a compositor that serves Mutter's DisplayConfig (GNOME Shell's Mutter, and
// Cinnamon's Muffin under a name of its own).
#pragma once

#include <gio/gio.h>

#include "desktop/common/monitor_layout.h"

namespace desktop {

struct DisplayConfigService {
  const char* name;  // the bus name, also the interface
  const char* path;
};

inline constexpr DisplayConfigService kMutterDisplayConfig{"org.gnome.Mutter.DisplayConfig",
                                                           "/org/gnome/Mutter/DisplayConfig"};

// The service's logical monitors (GetCurrentState), each with its first monitor's current mode (sides
// swapped when turned a quarter); the primary first, the others in the compositor's order. Empty when
// no such compositor answers.
MonitorLayout displayConfigMonitors(GDBusConnection* session, const DisplayConfigService& service);

inline MonitorLayout mutterMonitors(GDBusConnection* session) {
  return displayConfigMonitors(session, kMutterDisplayConfig);
}

}  // namespace desktop
