#include "desktop/session/desktop_backends.h"

#include <array>

#include "desktop/gnome/gnome_wallpaper.h"
#include "desktop/kde/kde_wallpaper.h"

namespace desktop {
namespace {

// Desktops that draw their background from GNOME's schemas (or, for Cinnamon, from its own as well).
constexpr std::array<std::string_view, 6> kGnomeNames{"GNOME", "Unity", "Budgie", "X-Cinnamon", "Cinnamon", "Pantheon"};
constexpr std::array<std::string_view, 1> kKdeNames{"KDE"};

std::unique_ptr<DesktopWallpaper> openGnome(const BackendPlaces& p, std::string* why) {
  return GnomeWallpaper::open(p.originals, p.places.gsettings, p.session, why);
}

std::unique_ptr<DesktopWallpaper> openKde(const BackendPlaces& p, std::string* why) {
  return KdeWallpaper::open(p.originals, p.session, p.places.screenLockerConfig, why);
}

// Plasma first: a Plasma session may run GNOME programs, never the other way round.
constexpr DesktopBackend kBackends[] = {
    {DesktopKind::Kde, DesktopChoice::Kde, kKdeNames, kPlasmaShellName, openKde, plasmaMonitors, nullptr},
    {DesktopKind::Gnome, DesktopChoice::Gnome, kGnomeNames, "org.gnome.Shell", openGnome, mutterMonitors,
     &kMutterDisplayConfig},
};

}  // namespace

std::span<const DesktopBackend> desktopBackends() { return kBackends; }

const DesktopBackend* backendOf(DesktopKind kind) {
  for (const DesktopBackend& b : kBackends) {
    if (b.kind == kind) return &b;
  }
  return nullptr;
}

}  // namespace desktop
