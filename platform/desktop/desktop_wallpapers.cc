/*
 * Picks one desktop when constructed and from then on passes saved wallpapers to it. The choice
 * becomes a wanted kind, the matching desktop is opened, and a failure falls back to a desktop
 * that does nothing. Saving then goes through a published copy, whose path is what the desktop is
 * shown.
 */
#include "platform/desktop/desktop_wallpapers.h"

#include <cstdlib>

#include "platform/desktop/gnome_shell.h"
#include "platform/desktop/gnome_wallpaper.h"
#include "platform/desktop/kde_wallpaper.h"
#include "platform/desktop/xdg_places.h"

namespace desktop {

// gsettings stays null, which selects GSettings' default backend, and currentDesktop stays empty
// when the variable is unset.
DesktopPlaces sessionPlaces() {
  DesktopPlaces places;
  if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) places.currentDesktop = current;
  places.screenLockerConfig = screenLockerConfigFile();
  return places;
}

// originals_ writes its warning into originalsWarning_ while being constructed, so the header must
// keep originalsWarning_ declared before it.
DesktopWallpapers::DesktopWallpapers(DesktopChoice choice, const std::filesystem::path& root,
                                     GDBusConnection* session, foundation::Log& log, const DesktopPlaces& places,
                                     std::optional<imaging::Size> monitor)
    : log_(log),
      originals_(originalSettingsFile(root), &originalsWarning_),
      applied_(appliedWallpapersFolder(root)),
      monitor_(monitor) {
  if (!originalsWarning_.empty()) log_.log(originalsWarning_);

  DesktopKind wanted = DesktopKind::Files;
  if (choice == DesktopChoice::Gnome) wanted = DesktopKind::Gnome;
  if (choice == DesktopChoice::Kde) wanted = DesktopKind::Kde;
  if (choice == DesktopChoice::Auto) wanted = detectDesktop(places.currentDesktop, session);

  std::string why;
  if (wanted == DesktopKind::Gnome) {
    desktop_ = GnomeWallpaper::open(originals_, log_, places.gsettings, gnomeShellVersion(session), &why);
  } else if (wanted == DesktopKind::Kde) {
    if (!session) why = "there is no session bus";
    else desktop_ = KdeWallpaper::open(originals_, log_, session, places.screenLockerConfig, &why);
  }
  // kind_ is set only once a desktop has opened, so kind() tells what is in effect and not what
  // was asked for.
  if (desktop_) {
    kind_ = wanted;
    log_.log("wallpapers are shown on the " + std::string(desktop_->name()) + " desktop");
    return;
  }
  if (wanted != DesktopKind::Files) {
    log_.log("the " + std::string(desktopKindName(wanted)) + " desktop is not reachable (" + why +
             "); the wallpapers stay in the device's files only");
  }
  desktop_ = std::make_unique<FilesOnlyWallpaper>();
}

void DesktopWallpapers::saved(Screen screen, const std::filesystem::path& file) {
  if (kind_ == DesktopKind::Files) return;
  std::string why;
  auto copy = applied_.publish(screen, file, &why, monitor_);
  if (!copy) {
    log_.log(why);
    return;
  }
  // The copy is named by its content, so a new picture saved under the same file name still
  // reaches the desktop as a new path.
  desktop_->show(screen, *copy);
}

}  // namespace desktop
