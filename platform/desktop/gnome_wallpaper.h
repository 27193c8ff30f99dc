// GNOME and the desktops that read its schemas (Budgie; Cinnamon's own background keys where they are
// installed), through GSettings.
//
// Home screen: org.gnome.desktop.background picture-uri and picture-uri-dark (the dark style reads
// only the latter), picture-options "zoom". Lock screen: org.gnome.desktop.screensaver picture-uri,
// unless the shell draws its lock screen from the blurred background (GNOME 3.36 and later), which
// is said once in the log and leaves the lock screen's picture to the device's files.
#pragma once

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/desktop_wallpaper.h"
#include "platform/desktop/gio_ref.h"
#include "platform/desktop/original_values.h"
#include "platform/foundation/log.h"

namespace desktop {

class GnomeWallpaper final : public DesktopWallpaper {
 public:
  // `backend`: GSettings' own default when null (tests hand in a keyfile backend). `shellVersion`:
  // the running GNOME Shell's, none when no GNOME Shell runs. None, with the reason in `why`, when
  // the background schema is not installed or GSettings cannot store anything here.
  static std::unique_ptr<GnomeWallpaper> open(OriginalValues& originals, foundation::Log& log,
                                              GSettingsBackend* backend, std::optional<std::string> shellVersion,
                                              std::string* why);

  std::string_view name() const override { return "GNOME"; }
  void show(Screen screen, const std::filesystem::path& file) override;

 private:
  GnomeWallpaper(OriginalValues& originals, foundation::Log& log, GSettingsBackend* backend,
                 std::optional<std::string> shellVersion);
  // The settings of an installed schema; null when it is not installed.
  GSettings* settings(const char* schema);
  // Records the user's value, then sets the key; a key the schema lacks is passed over.
  void set(const char* schema, const char* key, GVariant* value);

  OriginalValues& originals_;
  foundation::Log& log_;
  GRef<GSettingsBackend> backend_;
  std::optional<std::string> shellVersion_;
  std::map<std::string, GRef<GSettings>> settings_;
  bool toldLockScreen_ = false;
};

// Puts one recorded GSettings value back (a value the user had not set is reset to the schema's
// default). False, with the reason in `why`, when the schema or key is unknown or the value unreadable.
bool restoreGSetting(const OriginalValue& original, GSettingsBackend* backend, std::string* why);

}  // namespace desktop
