// Budgie. Background: GNOME's org.gnome.desktop.background keys (picture-uri, picture-uri-dark,
// picture-options "zoom" or "spanned"), which budgie-wm draws, through GSettings, each change synced
// and read back afresh. The monitors are the X server's (RandR). Its screensaver draws its own
// system default on the lock screen, whatever a setting says: no lock-screen picture.
#pragma once

#include <memory>
#include <string>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gsettings_keys.h"
#include "desktop/common/original_values.h"

namespace desktop {

class BudgieWallpaper final : public DesktopWallpaper {
 public:
  // None, with the reason in `why`, when GNOME's background schema is not installed or GSettings
  // cannot store anything here.
  static std::unique_ptr<BudgieWallpaper> open(OriginalValues& originals, GSettingsBackend* backend, bool sessionBus,
                                               std::string* why);

  std::string_view name() const override { return "Budgie"; }
  MonitorLayout monitors() override;
  bool spansOnePicture() const override { return true; }
  bool showsLockScreenPicture(std::string* why) override;
  bool readsLockPictureAsItLocks() const override { return false; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;

 private:
  BudgieWallpaper(OriginalValues& originals, GSettingsBackend* backend) : keys_(originals, backend) {}

  GSettingsKeys keys_;
};

}  // namespace desktop
