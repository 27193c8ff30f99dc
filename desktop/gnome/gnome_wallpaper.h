// GNOME, and the desktops that take their background from GNOME's schemas and their monitors from
// Mutter (Unity, Pantheon), through GSettings.
//
// Background: org.gnome.desktop.background picture-uri and picture-uri-dark (the dark style reads only
// the latter), picture-options "zoom" for one monitor, "spanned" for one picture over several. Lock
// screen: org.gnome.desktop.screensaver picture-uri, unless the shell draws its lock screen from the
// blurred background (GNOME 3.36 and later). Each change is synced and read back afresh; the monitors
// come from Mutter's DisplayConfig, the shell's version from the shell, both asked when needed (a
// shell started or restarted after the host is seen).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/gsettings_keys.h"
#include "desktop/common/original_values.h"
#include "platform/foundation/log.h"

namespace desktop {

inline constexpr const char* kGnomeBackgroundSchema = "org.gnome.desktop.background";
inline constexpr const char* kGnomeScreensaverSchema = "org.gnome.desktop.screensaver";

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
  // Heard through GSettings' `changed` on the background's picture keys.
  void watchBackground(GMainContext* context, std::function<void()> changed) override;
  std::vector<std::string> shownBackground() override;
  DesktopOutcome keepBackgroundAsUsersOwn(const std::function<bool(const std::string&)>& ours) override;

 private:
  GnomeWallpaper(OriginalValues& originals, GSettingsBackend* backend, GDBusConnection* session);
  GSettingsKeys keys_;
  GRef<GDBusConnection> session_;
  std::string shellOwner_;                  // the shell whose version is kept
  std::optional<std::string> shellVersion_;
};

}  // namespace desktop
