// The four Activator actions. Each is a listener class that registers itself with Activator when its
// class loads (only in the home-screen process); receiving an event posts the distributed event
// notification named after the class and marks the event handled. The event handlers, observed by
// initialiser 1 on the main queue, do the work: explicit user actions, they ignore the master switch,
// lumirollEnabled and the cycle window.
#pragma once

#include <string_view>

#include "tweak/runtime/tweak.h"

namespace tweak {

struct ActivatorAction {
  std::string_view className;     // also the name of the event notification
  std::string_view listenerName;  // the name registered with Activator
  std::string_view description;
  void (*handler)(Tweak&);        // the event handler's work, on the main queue
};

// Lumiroll switcher, once ready: each switch continues Lumiroll mode's photo sequence.
void switchBothWallpapersAction(Tweak& tweak);
void switchLockScreenWallpaperAction(Tweak& tweak);  // screen code 2, whatever the wallpaper mode
void switchHomeScreenWallpaperAction(Tweak& tweak);
// Writes the opposite of the snapshot's lumirollEnabled into the file (merge-and-write, no
// notification) and flips the snapshot, even when the write fails.
void toggleLumirollEnabledAction(Tweak& tweak);

// In the order initialiser 1 observes their notifications.
inline constexpr ActivatorAction kActivatorActions[] = {
    {"LumirollEventSwitchBothWallpapers", "com.dervaki.lumirollevent.switchbothwallpapers",
     "Switch your wallpapers on ls and hs", &switchBothWallpapersAction},
    {"LumirollEventSwitchLockScreenWallpaper", "com.dervaki.lumirollevent.switchlockscreenwallpaper",
     "Switch your wallpaper on ls", &switchLockScreenWallpaperAction},
    {"LumirollEventSwitchHomeScreenWallpaper", "com.dervaki.lumirollevent.switchhomescreenwallpaper",
     "Switch your wallpaper on hs", &switchHomeScreenWallpaperAction},
    {"LumirollEventToggleLumirollEnabled", "com.dervaki.lumirollevent.togglelumirollenabled",
     "Toggle Lumiroll enabled", &toggleLumirollEnabledAction},
};

inline constexpr std::string_view kActivatorGroup = "Lumiroll";
inline constexpr std::string_view kActivatorTitle = "Lumiroll";
inline constexpr std::string_view kSmallIconAboveScale2 = "LumirollSettings@3x.png";
inline constexpr std::string_view kSmallIconUpToScale2 = "LumirollSettings@2x.png";

// The class loads: defines the four listener classes (LAListener methods and +load) in the runtime and
// sends each its +load, which registers one instance with Activator when the main bundle is the home
// screen's and LAActivator exists.
void loadListenerClasses(Tweak& tweak);

}  // namespace tweak
