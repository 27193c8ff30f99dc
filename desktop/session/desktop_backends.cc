/*
 * Keeps one constant table of the supported desktops and gives it out whole or by kind. A row
 * joins plain data with two function pointers, and the small adapters above the table bring the
 * backends' differing open() and monitor calls to the signatures those pointers need. Row order
 * matters wherever the table is walked for a first match.
 */
#include "desktop/session/desktop_backends.h"

#include <array>

#include "desktop/budgie/budgie_wallpaper.h"
#include "desktop/cinnamon/cinnamon_wallpaper.h"
#include "desktop/common/randr_monitors.h"
#include "desktop/gnome/gnome_wallpaper.h"
#include "desktop/kde/kde_wallpaper.h"
#include "desktop/lxqt/lxqt_wallpaper.h"
#include "desktop/mate/mate_wallpaper.h"
#include "desktop/sway/sway_wallpaper.h"
#include "desktop/xfce/xfce_wallpaper.h"

namespace desktop {
namespace {

// The names XDG_CURRENT_DESKTOP gives each desktop. Unity and Pantheon draw from GNOME's schemas.
constexpr std::array<std::string_view, 1> kKdeNames{"KDE"};
// The rows keep spans over these arrays, which own nothing, so the arrays must live as long as the
// table; at namespace scope they do. Both spellings are listed because names are compared whole.
constexpr std::array<std::string_view, 2> kCinnamonNames{"X-Cinnamon", "Cinnamon"};
constexpr std::array<std::string_view, 1> kMateNames{"MATE"};
constexpr std::array<std::string_view, 1> kBudgieNames{"Budgie"};
// Case counts: "XFCE" matches this entry, "Xfce" does not.
constexpr std::array<std::string_view, 1> kXfceNames{"XFCE"};
constexpr std::array<std::string_view, 1> kLxqtNames{"LXQt"};
constexpr std::array<std::string_view, 1> kSwayNames{"sway"};
// A session that gives any of these three names gets the GNOME row, and so openGnome and onMutter.
constexpr std::array<std::string_view, 3> kGnomeNames{"GNOME", "Unity", "Pantheon"};

// The adapters return the concrete backend as its base class; a null result stays null through
// that conversion, with the reason left in `why`.
std::unique_ptr<DesktopWallpaper> openGnome(const BackendPlaces& p, std::string* why) {
  return GnomeWallpaper::open(p.originals, p.places.gsettings, p.session, why);
}
std::unique_ptr<DesktopWallpaper> openKde(const BackendPlaces& p, std::string* why) {
  return KdeWallpaper::open(p.originals, p.session, p.places.screenLockerConfig, why);
}
std::unique_ptr<DesktopWallpaper> openCinnamon(const BackendPlaces& p, std::string* why) {
  return CinnamonWallpaper::open(p.originals, p.places.gsettings, p.session, why);
}
// MATE's backend is told only whether there is a session bus, not given the connection, because it
// stores through GSettings.
std::unique_ptr<DesktopWallpaper> openMate(const BackendPlaces& p, std::string* why) {
  return MateWallpaper::open(p.originals, p.places.gsettings, p.session != nullptr, why);
}
std::unique_ptr<DesktopWallpaper> openBudgie(const BackendPlaces& p, std::string* why) {
  return BudgieWallpaper::open(p.originals, p.places.gsettings, p.session != nullptr, why);
}
std::unique_ptr<DesktopWallpaper> openXfce(const BackendPlaces& p, std::string* why) {
  return XfceWallpaper::open(p.originals, p.session, why);
}
// A null session needs no test here: LxqtWallpaper::open refuses it and fills in the reason. The
// path is the settings file that the backend reads back after each change.
std::unique_ptr<DesktopWallpaper> openLxqt(const BackendPlaces& p, std::string* why) {
  return LxqtWallpaper::open(p.originals, p.session, p.places.pcmanfmSettings, why);
}
// Shared by the MATE, Xfce, LXQt and Budgie rows, whose layout events are RandR's too. The
// parameters are unnamed because RandR needs neither; they stay to fit the table's pointer type.
MonitorLayout xMonitors(const DesktopPlaces&, GDBusConnection*) { return randrMonitors(); }
// The GNOME and Cinnamon rows pair their monitor call with a displayConfig service, which is why
// their layoutEvents is None; the other rows have a null displayConfig and name an event source
// instead.
MonitorLayout onMutter(const DesktopPlaces&, GDBusConnection* session) { return mutterMonitors(session); }
MonitorLayout onMuffin(const DesktopPlaces&, GDBusConnection* session) { return muffinMonitors(session); }
MonitorLayout onPlasma(const DesktopPlaces&, GDBusConnection* session) { return plasmaMonitors(session); }
// Sway is reached through its socket, so the bus connection goes unused here, and openSway passes
// none on either.
MonitorLayout onSway(const DesktopPlaces& places, GDBusConnection*) { return swayMonitors(places.swaySocket); }
std::unique_ptr<DesktopWallpaper> openSway(const BackendPlaces& p, std::string* why) {
  return SwayWallpaper::open(p.originals, p.places.swaySocket, why);
}

// In the order "auto" asks the bus: a desktop whose session also runs GNOME's programs (Cinnamon,
// Budgie) before GNOME, Plasma first.
constexpr DesktopBackend kBackends[] = {
    {DesktopKind::Kde, DesktopChoice::Kde, "kde", "KDE Plasma",
     "a script through the Plasma shell gives each screen's desktop its own picture; the lock screen's in "
     "kscreenlockerrc",
     kKdeNames, kPlasmaShellName, openKde, onPlasma, nullptr, LayoutEvents::PlasmaScreens},
    {DesktopKind::Cinnamon, DesktopChoice::Cinnamon, "cinnamon", "Cinnamon",
     "one picture spanning the monitors in org.cinnamon.desktop.background (GSettings)", kCinnamonNames,
     "org.Cinnamon", openCinnamon, onMuffin, &kMuffinDisplayConfig, LayoutEvents::None},
    {DesktopKind::Mate, DesktopChoice::Mate, "mate", "MATE",
     "one picture spanning the monitors in org.mate.background, the lock screen's in org.mate.screensaver "
     "(GSettings)",
     kMateNames, "org.mate.ScreenSaver", openMate, xMonitors, nullptr, LayoutEvents::Randr},
    {DesktopKind::Xfce, DesktopChoice::Xfce, "xfce", "Xfce",
     "a picture per monitor and workspace in xfdesktop's xfce4-desktop channel (xfconf)", kXfceNames,
     "org.xfce.xfdesktop", openXfce, xMonitors, nullptr, LayoutEvents::Randr},
    // pcmanfm-qt's name is the file manager's too, in any desktop: only the session's name tells LXQt.
    {DesktopKind::Lxqt, DesktopChoice::Lxqt, "lxqt", "LXQt",
     "one picture spanning the monitors through pcmanfm-qt's desktop (setWallpaper), read back from its "
     "settings.conf",
     kLxqtNames, nullptr, openLxqt, xMonitors, nullptr, LayoutEvents::Randr},
    {DesktopKind::Sway, DesktopChoice::Sway, "sway", "sway",
     "a picture per output through sway's IPC (output NAME bg FILE fill), drawn by swaybg", kSwayNames, nullptr,
     openSway, onSway, nullptr, LayoutEvents::SwayIpc},
    {DesktopKind::Budgie, DesktopChoice::Budgie, "budgie", "Budgie",
     "one picture spanning the monitors in org.gnome.desktop.background (GSettings)", kBudgieNames,
     "org.budgie_desktop.BudgieWM", openBudgie, xMonitors, nullptr, LayoutEvents::Randr},
    {DesktopKind::Gnome, DesktopChoice::Gnome, "gnome", "GNOME",
     "one picture spanning the monitors in org.gnome.desktop.background, the lock screen's in "
     "org.gnome.desktop.screensaver where the shell shows it (GSettings)",
     kGnomeNames, "org.gnome.Shell", openGnome, onMutter, &kMutterDisplayConfig, LayoutEvents::None},
};

}  // namespace

// The span covers a static array, so it and pointers to its rows stay valid for the whole run.
std::span<const DesktopBackend> desktopBackends() { return kBackends; }

// DesktopKind::Files has no row and gives null, so a caller that may hold that kind must test the
// result before using it.
const DesktopBackend* backendOf(DesktopKind kind) {
  for (const DesktopBackend& b : kBackends) {
    if (b.kind == kind) return &b;
  }
  return nullptr;
}

}  // namespace desktop
