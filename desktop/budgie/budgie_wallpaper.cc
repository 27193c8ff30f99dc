/*
 * Opens only where the background schema and a working GSettings store are found, so a caller
 * holding the object can go straight to writing. A background change then becomes one batch of
 * keys that GSettingsKeys records, sets, syncs and reads back. The first file serves all monitors,
 * and the layout only decides how it is fitted. Lock-screen requests are answered with a reason
 * and change nothing.
 */
#include "desktop/budgie/budgie_wallpaper.h"

#include "desktop/common/randr_monitors.h"

namespace desktop {
namespace {

constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";

}  // namespace

std::unique_ptr<BudgieWallpaper> BudgieWallpaper::open(OriginalValues& originals, GSettingsBackend* backend,
                                                       bool sessionBus, std::string* why) {
  if (auto unusable = gsettingsUnusable(kBackgroundSchema, backend, sessionBus)) {
    if (why) *why = *unusable;
    return nullptr;
  }
  return std::unique_ptr<BudgieWallpaper>(new BudgieWallpaper(originals, backend));
}

MonitorLayout BudgieWallpaper::monitors() { return randrMonitors(); }

bool BudgieWallpaper::showsLockScreenPicture(std::string* why) {
  if (why) {
    *why = "Budgie's lock screen cannot show Lumiroll's photo (its screensaver draws its own system default); the "
           "lock-screen wallpaper stays in the device's files";
  }
  return false;
}

DesktopOutcome BudgieWallpaper::showBackground(const MonitorLayout& layout,
                                               const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return "no wallpaper file";
  const std::string uri = fileUri(files.front());
  if (uri.empty()) return "the wallpaper file " + files.front().string() + " has no URI";
  // The two URI keys get the same picture, so the light and dark styles show it alike. Two
  // monitors give "spanned"; one, or an empty layout, gives "zoom".
  return keys_.write(kBackgroundSchema, {{"picture-uri", uri},
                                         {"picture-uri-dark", uri},
                                         {"picture-options", layout.size() > 1 ? "spanned" : "zoom"}});
}

DesktopOutcome BudgieWallpaper::showLockScreen(const std::filesystem::path&) {
  return "Budgie's lock screen shows no picture of Lumiroll's";
}

}  // namespace desktop
