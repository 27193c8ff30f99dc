// Where a session's desktop keeps what Lumiroll reads and changes, and how to reach its settings.
#pragma once

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <filesystem>
#include <string>

namespace desktop {

struct DesktopPlaces {
  std::string currentDesktop;                // XDG_CURRENT_DESKTOP
  GSettingsBackend* gsettings = nullptr;     // GSettings' own default when null
  std::filesystem::path screenLockerConfig;  // kscreenlockerrc
  std::filesystem::path swaySocket;          // SWAYSOCK
  std::filesystem::path pcmanfmSettings;     // pcmanfm-qt's settings.conf in LXQt's profile
};

// The places of this user's session: the environment's XDG_CURRENT_DESKTOP and config folder.
DesktopPlaces sessionPlaces();

}  // namespace desktop
