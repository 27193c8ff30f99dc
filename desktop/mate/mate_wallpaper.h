// MATE. Background: org.mate.background picture-filename (a path) and picture-options ("zoom" for
// one monitor, "spanned" for one picture over several), drawn by caja; lock screen:
// org.mate.screensaver picture-filename, which mate-screensaver's lock dialog shows. Each change
// through GSettings, synced and read back afresh. The monitors are the X server's (RandR).
#pragma once

#include <memory>
#include <string>

#include "desktop/common/desktop_wallpaper.h"
#include "desktop/common/gsettings_keys.h"
#include "desktop/common/original_values.h"

namespace desktop {

inline constexpr const char* kMateBackgroundSchema = "org.mate.background";
inline constexpr const char* kMateScreensaverSchema = "org.mate.screensaver";

class MateWallpaper final : public DesktopWallpaper {
 public:
  // None, with the reason in `why`, when MATE's background schema is not installed or GSettings
  // cannot store anything here.
  static std::unique_ptr<MateWallpaper> open(OriginalValues& originals, GSettingsBackend* backend, bool sessionBus,
                                             std::string* why);

  std::string_view name() const override { return "MATE"; }
  MonitorLayout monitors() override;
  bool spansOnePicture() const override { return true; }
  bool showsLockScreenPicture(std::string* why) override;
  bool readsLockPictureAsItLocks() const override { return false; }
  DesktopOutcome showBackground(const MonitorLayout& layout, const std::vector<std::filesystem::path>& files) override;
  DesktopOutcome showLockScreen(const std::filesystem::path& file) override;

 private:
  MateWallpaper(OriginalValues& originals, GSettingsBackend* backend) : keys_(originals, backend) {}

  GSettingsKeys keys_;
};

}  // namespace desktop
