// The desktops Lumiroll shows wallpapers on, one row each: how `--desktop` names it, how the session
// names it (XDG_CURRENT_DESKTOP) and which bus name tells it apart, how its backend is opened and
// where its monitors come from. Adding a desktop is a backend of its own, a row here, its lock
// sources' rows (lock_sources.h) and a real test.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/display_config.h"
#include "desktop/common/monitor_layout.h"
#include "desktop/common/original_values.h"
#include "desktop/session/desktop_kind.h"
#include "desktop/session/desktop_places.h"

namespace desktop {

struct BackendPlaces {
  OriginalValues& originals;
  const DesktopPlaces& places;
  GDBusConnection* session;  // may be null
};

enum class LayoutEvents {
  None,     // the display configuration above, or nothing
  Randr,    // the X server's RandR
  SwayIpc,  // sway's outputs, asked (it sends no output events)
  PlasmaScreens,  // the Plasma shell's screens and KWin's scales, asked
};

struct DesktopBackend {
  DesktopKind kind;
  DesktopChoice choice;
  const char* option;  // its name for --desktop
  const char* title;   // its name in the log and the status
  // How its wallpapers are set, for `lumiroll desktop status`.
  const char* how;
  // XDG_CURRENT_DESKTOP entries that name this desktop (compared whole, case included).
  std::span<const std::string_view> sessionNames;
  // A name on the session bus that only this desktop owns; null when none tells it apart.
  const char* busName;
  // The backend; none, with the reason in `why`, when the desktop cannot be reached.
  std::unique_ptr<DesktopWallpaper> (*open)(const BackendPlaces& places, std::string* why);
  // The monitors as the desktop lays them out now, primary first; empty when it does not say.
  MonitorLayout (*monitors)(const DesktopPlaces& places, GDBusConnection* session);
  // Its compositor's display configuration on the session bus, whose MonitorsChanged and restarts
  // make the background again; null when the desktop's layout is not followed that way.
  const DisplayConfigService* displayConfig;
  // What else tells of a new layout.
  LayoutEvents layoutEvents;
};

// Every desktop, in the order "auto" tries their bus names.
std::span<const DesktopBackend> desktopBackends();
// The row of a desktop; null for files only.
const DesktopBackend* backendOf(DesktopKind kind);

}  // namespace desktop
