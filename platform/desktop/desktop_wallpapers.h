// What the home-screen host holds for the desktop: the desktop chosen (or found, for "auto"), the
// folder of shown copies and the user's saved settings under the device root. A desktop that cannot
// be reached is said in the log and the wallpapers stay the device's files only.
//
// Main thread only.
#pragma once

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/applied_files.h"
#include "platform/desktop/desktop_kind.h"
#include "platform/desktop/desktop_wallpaper.h"
#include "platform/desktop/original_values.h"
#include "platform/foundation/log.h"

namespace desktop {

struct DesktopPlaces {
  std::string currentDesktop;                // XDG_CURRENT_DESKTOP
  GSettingsBackend* gsettings = nullptr;     // GSettings' own default when null
  std::filesystem::path screenLockerConfig;  // kscreenlockerrc
};

// The places of this user's session: the environment's XDG_CURRENT_DESKTOP and config folder.
DesktopPlaces sessionPlaces();

class DesktopWallpapers {
 public:
  // `session` may be null (no session bus). With a `monitor` size, the copies shown fill it exactly.
  // The log must outlive this.
  DesktopWallpapers(DesktopChoice choice, const std::filesystem::path& root, GDBusConnection* session,
                    foundation::Log& log, const DesktopPlaces& places,
                    std::optional<imaging::Size> monitor = std::nullopt);
  DesktopWallpapers(const DesktopWallpapers&) = delete;
  DesktopWallpapers& operator=(const DesktopWallpapers&) = delete;

  // A wallpaper file the store has written: a content-named copy of it is made and shown.
  void saved(Screen screen, const std::filesystem::path& file);

  DesktopKind kind() const { return kind_; }

 private:
  foundation::Log& log_;
  std::string originalsWarning_;  // filled while the saved settings are read
  OriginalValues originals_;
  AppliedFiles applied_;
  std::unique_ptr<DesktopWallpaper> desktop_;
  std::optional<imaging::Size> monitor_;
  DesktopKind kind_ = DesktopKind::Files;
};

}  // namespace desktop
