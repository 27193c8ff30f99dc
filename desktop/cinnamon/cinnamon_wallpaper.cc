/*
 * Hands out a Cinnamon desktop only after the schema and the GSettings store pass their check,
 * then turns each background request into one batch of keys for GSettingsKeys. The session
 * connection serves two ends: its presence tells the check that dconf can write, and the object
 * keeps its own reference to ask for the monitors later. Lock-screen requests change nothing.
 */
#include "desktop/cinnamon/cinnamon_wallpaper.h"

namespace desktop {

std::unique_ptr<CinnamonWallpaper> CinnamonWallpaper::open(OriginalValues& originals, GSettingsBackend* backend,
                                                           GDBusConnection* session, std::string* why) {
  if (auto unusable = gsettingsUnusable(kCinnamonBackgroundSchema, backend, session != nullptr)) {
    if (why) *why = *unusable;
    return nullptr;
  }
  return std::unique_ptr<CinnamonWallpaper>(new CinnamonWallpaper(originals, backend, session));
}

bool CinnamonWallpaper::showsLockScreenPicture(std::string* why) {
  if (why) {
    *why = "Cinnamon's screensaver draws its lock screen from the desktop background; the lock-screen wallpaper "
           "stays in the device's files";
  }
  return false;
}

DesktopOutcome CinnamonWallpaper::showBackground(const MonitorLayout& layout,
                                                 const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return "no wallpaper file";
  const std::string uri = fileUri(files.front());
  if (uri.empty()) return "the wallpaper file " + files.front().string() + " has no URI";
  // An empty layout counts as a single monitor here, so the picture is zoomed unless at least two
  // are known.
  return keys_.write(kCinnamonBackgroundSchema,
                     {{"picture-uri", uri}, {"picture-options", layout.size() > 1 ? "spanned" : "zoom"}});
}

DesktopOutcome CinnamonWallpaper::showLockScreen(const std::filesystem::path&) {
  return "Cinnamon shows no lock-screen picture of its own";
}

}  // namespace desktop
