// GNOME and the desktops that read its schemas (Budgie; Cinnamon's own background keys where they are
// installed), through GSettings.
//
// Background: org.gnome.desktop.background picture-uri and picture-uri-dark (the dark style reads only
// the latter), picture-options "zoom" for one monitor, "spanned" for one picture over several. Lock
// screen: org.gnome.desktop.screensaver picture-uri, unless the shell draws its lock screen from the
// blurred background (GNOME 3.36 and later). Each change is synced and read back afresh; the monitors
// come from Mutter's DisplayConfig, the shell's version from the shell, both asked when needed (a
// shell started or restarted after the host is seen).
#pragma once

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/original_values.h"
#include "platform/foundation/log.h"

namespace desktop {

// Why GSettings cannot store a change that reaches the desktop here, or none when it can: its
// default backend keeps values in memory only (no dconf), or dconf has no session bus to write
// through. `backend` null: GSettings' own default.
std::optional<std::string> gsettingsUnreachable(GSettingsBackend* backend, bool sessionBus);

class GnomeWallpaper final : public DesktopWallpaper {
 public:
  // `backend`: GSettings' own default when null (tests hand in a keyfile backend). `session` may be
  // null. None, with the reason in `why`, when the background schema is not installed or GSettings
  // cannot store anything here.
  static std::unique_ptr<GnomeWallpaper> open(OriginalValues& originals, GSettingsBackend* backend,
                                              GDBusConnection* session, std::string* why);

  std::string_view name() const override { return "GNOME"; }
  MonitorLayout monitors() override;
  bool spansOnePicture() const override { return true; }
  bool showsLockScreenPicture(std::string* why) override;
  bool readsLockPictureAsItLocks() const override { return false; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;

 private:
  GnomeWallpaper(OriginalValues& originals, GSettingsBackend* backend, GDBusConnection* session);
  // The settings of an installed schema; null when it is not installed.
  GSettings* settings(const char* schema);
  using KeyValues = std::vector<std::pair<const char*, std::string>>;
  // Records the user's values, sets the keys (those the schema has), syncs and reads them back.
  DesktopOutcome write(const char* schema, const KeyValues& values);

  OriginalValues& originals_;
  GRef<GSettingsBackend> backend_;
  GRef<GDBusConnection> session_;
  std::map<std::string, GRef<GSettings>> settings_;
  std::string shellOwner_;                  // the shell whose version is kept
  std::optional<std::string> shellVersion_;
};

// Puts one recorded GSettings value back (a value the user had not set is reset to the schema's
// default) and reads it back afresh. False, with the reason in `why`, when the schema or key is
// unknown, the value unreadable, or the value read back is not the one put.
bool restoreGSetting(const OriginalValue& original, GSettingsBackend* backend, std::string* why);

}  // namespace desktop
