#include "desktop/session/lock_sources.h"

namespace desktop {
namespace {

// A desktop's own locker comes before the freedesktop name, which some desktops serve from a proxy
// that never signals; logind, the last resort, is heard only while no screensaver is. The GNOME names
// share the screensaver interface and object.
constexpr LockSource kSources[] = {
    {"org.gnome.Shell.ScreenShield", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", LockAsk::GetActive,
     LockBus::Session, {DesktopKind::Gnome}},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", LockAsk::GetActive, LockBus::Session,
     {DesktopKind::Gnome, DesktopKind::Budgie}},
    // Cinnamon's org.freedesktop.ScreenSaver is a proxy that never signals: its own comes first.
    {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver", "org.cinnamon.ScreenSaver", LockAsk::GetActive,
     LockBus::Session, {DesktopKind::Cinnamon}},
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver", "org.mate.ScreenSaver", LockAsk::GetActive, LockBus::Session,
     {DesktopKind::Mate}},
    // KDE's locker, light-locker where Xfce or LXQt lock through it, and the lockers of the desktops
    // that draw from GNOME's schemas (Unity, Pantheon), heard after GNOME's own as they always were.
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", LockAsk::GetActive,
     LockBus::Session, {DesktopKind::Kde, DesktopKind::Xfce, DesktopKind::Lxqt, DesktopKind::Gnome}},
    // Where only xscreensaver runs (Xfce's and LXQt's xflock4 and lxqt-leave lock through it).
    {"xscreensaver", nullptr, nullptr, LockAsk::XscreensaverWatch, LockBus::None,
     {DesktopKind::Xfce, DesktopKind::Lxqt}},
    {"org.freedesktop.login1", nullptr, "org.freedesktop.DBus.Properties", LockAsk::LockedHint, LockBus::System,
     DesktopSet::all()},
};

}  // namespace

std::span<const LockSource> lockSources() { return kSources; }

}  // namespace desktop
