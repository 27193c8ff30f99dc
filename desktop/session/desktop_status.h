// `lumiroll desktop status`: the desktop found, how wallpapers are set there, its monitors, the
// lock source heard, and what this desktop cannot show.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/common/monitor_layout.h"
#include "desktop/common/paused_note.h"
#include "desktop/session/desktop_kind.h"
#include "desktop/session/desktop_places.h"

namespace desktop {

struct DesktopStatus {
  DesktopKind kind = DesktopKind::Files;
  std::string name;      // "Cinnamon", ..., or "files only"
  std::string how;       // how wallpapers are set there; for files only, why no desktop was found
  MonitorLayout monitors;
  std::string lockSource;              // empty: none heard
  std::vector<std::string> cannotShow;  // what this desktop cannot show, each said as the log says it
  std::optional<PausedNote> paused;     // the user's own pick holds the desktop's background
};

// Asks the session (either bus may be null). `root`: the device root whose saved settings a backend
// would keep; nothing is written.
DesktopStatus desktopStatus(const DesktopPlaces& places, GDBusConnection* session, GDBusConnection* system,
                            const std::filesystem::path& root);

void printDesktopStatus(const DesktopStatus& status, std::ostream& out);

}  // namespace desktop
