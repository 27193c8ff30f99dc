/*
 * Shows wallpapers on GNOME by writing its background and screensaver settings, and reads those
 * settings back to tell whose picture is shown. Every settings access goes through one
 * GSettingsKeys object, which is given the store of original values when it is made. Monitors and
 * the shell's version come over the session bus instead. The shell's version decides whether a
 * separate lock-screen picture has any effect, and it is kept together with the bus owner it was
 * read from.
 */
#include "desktop/gnome/gnome_wallpaper.h"

#include <algorithm>

#include "desktop/common/bus_names.h"
#include "desktop/common/display_config.h"
#include "desktop/gnome/gnome_shell.h"

namespace desktop {

std::unique_ptr<GnomeWallpaper> GnomeWallpaper::open(OriginalValues& originals, GSettingsBackend* backend,
                                                     GDBusConnection* session, std::string* why) {
  if (auto unusable = gsettingsUnusable(kGnomeBackgroundSchema, backend, session != nullptr)) {
    if (why) *why = *unusable;
    return nullptr;
  }
  return std::unique_ptr<GnomeWallpaper>(new GnomeWallpaper(originals, backend, session));
}

GnomeWallpaper::GnomeWallpaper(OriginalValues& originals, GSettingsBackend* backend, GDBusConnection* session)
    : keys_(originals, backend),
      session_(session ? G_DBUS_CONNECTION(g_object_ref(session)) : nullptr) {
  // Read while the shell is idle, before any lock.
  std::string why;
  // Called only for its side effect of filling the kept owner and version; the answer and the
  // reason are dropped.
  showsLockScreenPicture(&why);
}

MonitorLayout GnomeWallpaper::monitors() { return mutterMonitors(session_.get()); }

bool GnomeWallpaper::showsLockScreenPicture(std::string* why) {
  // Asked of each shell once: one may have started, or been updated and restarted, since the last
  // lock. A shell busy drawing its lock screen answers slowly, so its answer is kept while it runs.
  const std::string owner = nameOwner(session_.get(), "org.gnome.Shell");
  if (owner != shellOwner_) {
    shellOwner_ = owner;
    // An empty owner means that no shell runs, so the version is cleared with it and never
    // outlasts the shell it came from.
    shellVersion_ = owner.empty() ? std::nullopt : gnomeShellVersion(session_.get());
  }
  const std::optional<std::string>& version = shellVersion_;
  // An unknown version counts as a shell that shows the picture, so the lock screen is still
  // written when nothing says otherwise.
  if (!version || !shellDrawsLockFromBackground(*version)) return true;
  if (why) {
    *why = "GNOME Shell " + *version +
           " draws its lock screen from the blurred desktop background; the lock-screen wallpaper stays in the "
           "device's files";
  }
  return false;
}

DesktopOutcome GnomeWallpaper::showBackground(const MonitorLayout& layout,
                                              const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return "no wallpaper file";
  // Only the first file is used, since GNOME has one background for all monitors; several monitors
  // share it as one spanned picture.
  const std::string uri = fileUri(files.front());
  if (uri.empty()) return "the wallpaper file " + files.front().string() + " has no URI";
  const std::string options = layout.size() > 1 ? "spanned" : "zoom";
  // A GNOME session writes GNOME's keys only: another desktop's installed schemas are not its own.
  return keys_.write(kGnomeBackgroundSchema,
                     {{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", options}});
}

DesktopOutcome GnomeWallpaper::showLockScreen(const std::filesystem::path& file) {
  const std::string uri = fileUri(file);
  if (uri.empty()) return "the wallpaper file " + file.string() + " has no URI";
  return keys_.write(kGnomeScreensaverSchema, {{"picture-uri", uri}, {"picture-options", "zoom"}});
}

void GnomeWallpaper::watchBackground(GMainContext* context, std::function<void()> changed) {
  keys_.watch(kGnomeBackgroundSchema, {"picture-uri", "picture-uri-dark"}, context, std::move(changed));
}

std::vector<std::string> GnomeWallpaper::shownBackground() {
  std::vector<std::string> shown;
  for (const char* key : {"picture-uri", "picture-uri-dark"}) {
    auto uri = keys_.read(kGnomeBackgroundSchema, key);
    // Both keys usually hold the same URI, as after showBackground, and it is then listed once.
    // Unset or empty keys add nothing, so the list has at most two entries.
    if (uri && !uri->empty() && std::find(shown.begin(), shown.end(), *uri) == shown.end()) shown.push_back(*uri);
  }
  return shown;
}

DesktopOutcome GnomeWallpaper::keepBackgroundAsUsersOwn(const std::function<bool(const std::string&)>& ours) {
  return keys_.keepAsUsersOwn(kGnomeBackgroundSchema, {"picture-uri", "picture-uri-dark"}, ours);
}

}  // namespace desktop
