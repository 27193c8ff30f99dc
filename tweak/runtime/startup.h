// Start-up: the class loads and the four initialisers, each installing its entry points in the order
// the home-screen process relies on. Initialiser 4 runs after initialiser 2, so for the unlock and the
// legibility methods the Tempovue replacement is the outer one.
#pragma once

#include "tweak/runtime/tweak.h"

namespace tweak {

// The Activator listener classes, which register themselves in the home-screen process only.
void loadClasses(Tweak& tweak);
// Lumiroll reload once; its Darwin observer (coalescing); the four event notifications, in order.
void initialiser1(Tweak& tweak);
// Lock, Lumiroll unlock and Lumiroll motion replacements.
void initialiser2(Tweak& tweak);
// Day-change observer; Tempovue reload once (it cannot arm a timer: no application object yet); its
// Darwin observer (coalescing).
void initialiser3(Tweak& tweak);
// Launch replacement; configureTimer and updateWallpaper added to SpringBoard; Tempovue unlock and
// Tempovue motion replacements; minute-tick replacement; updateWallpaper added to
// SBStatusBarStateAggregator.
void initialiser4(Tweak& tweak);

}  // namespace tweak
