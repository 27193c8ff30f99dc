// Cinnamon. Background: org.cinnamon.desktop.background picture-uri and picture-options ("zoom" for
// one monitor, "spanned" for one picture over several), through GSettings, each change synced and
// read back afresh. The monitors come from Muffin's DisplayConfig (Mutter's, under Cinnamon's name).
// Its screensaver draws the lock screen from the desktop background: no lock-screen picture.
#pragma once

#include <memory>
#include <string>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/display_config.h"
#include "desktop/common/gio_ref.h"
#include "desktop/common/gsettings_keys.h"
#include "desktop/common/original_values.h"

namespace desktop {

inline constexpr const char* kCinnamonBackgroundSchema = "org.cinnamon.desktop.background";
inline constexpr DisplayConfigService kMuffinDisplayConfig{"org.cinnamon.Muffin.DisplayConfig",
                                                           "/org/cinnamon/Muffin/DisplayConfig"};

inline MonitorLayout muffinMonitors(GDBusConnection* session) {
  return displayConfigMonitors(session, kMuffinDisplayConfig);
}

class CinnamonWallpaper final : public DesktopWallpaper {
 public:
  // None, with the reason in `why`, when Cinnamon's schema is not installed or GSettings cannot
  // store anything here.
  static std::unique_ptr<CinnamonWallpaper> open(OriginalValues& originals, GSettingsBackend* backend,
                                                 GDBusConnection* session, std::string* why);

  std::string_view name() const override { return "Cinnamon"; }
  MonitorLayout monitors() override { return muffinMonitors(session_.get()); }
  bool spansOnePicture() const override { return true; }
  bool showsLockScreenPicture(std::string* why) override;
  bool readsLockPictureAsItLocks() const override { return false; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;

 private:
  CinnamonWallpaper(OriginalValues& originals, GSettingsBackend* backend, GDBusConnection* session)
      : keys_(originals, backend), session_(session ? G_DBUS_CONNECTION(g_object_ref(session)) : nullptr) {}

  GSettingsKeys keys_;
  GRef<GDBusConnection> session_;
};

}  // namespace desktop
