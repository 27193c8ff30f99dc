/*
 * Shows MATE's wallpapers by writing GSettings keys, once open() has found the background schema
 * usable. The screensaver schema is not needed to open: showsLockScreenPicture() tells whether it
 * is installed, and showLockScreen() writes without asking that again.
 */
#include "desktop/mate/mate_wallpaper.h"

#include "desktop/common/randr_monitors.h"

namespace desktop {

std::unique_ptr<MateWallpaper> MateWallpaper::open(OriginalValues& originals, GSettingsBackend* backend,
                                                   bool sessionBus, std::string* why) {
  if (auto unusable = gsettingsUnusable(kMateBackgroundSchema, backend, sessionBus)) {
    if (why) *why = *unusable;
    return nullptr;
  }
  return std::unique_ptr<MateWallpaper>(new MateWallpaper(originals, backend));
}

MonitorLayout MateWallpaper::monitors() { return randrMonitors(); }

bool MateWallpaper::showsLockScreenPicture(std::string* why) {
  if (gsettingsSchemaInstalled(kMateScreensaverSchema)) return true;
  if (why) {
    *why = std::string("mate-screensaver is not installed (no ") + kMateScreensaverSchema +
           " schema); the lock-screen wallpaper stays in the device's files";
  }
  return false;
}

DesktopOutcome MateWallpaper::showBackground(const MonitorLayout& layout,
                                             const std::vector<std::filesystem::path>& files) {
  // Needed before files.front(), which is undefined on an empty vector.
  if (files.empty()) return "no wallpaper file";
  // Only the first file is used, as one picture covers the whole layout. Two monitors give
  // "spanned"; one, or an empty layout, gives "zoom".
  return keys_.write(kMateBackgroundSchema, {{"picture-filename", files.front().string()},
                                             {"picture-options", layout.size() > 1 ? "spanned" : "zoom"}});
}

DesktopOutcome MateWallpaper::showLockScreen(const std::filesystem::path& file) {
  return keys_.write(kMateScreensaverSchema, {{"picture-filename", file.string()}});
}

}  // namespace desktop
