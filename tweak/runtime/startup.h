// Start-up: the class loads and the four initialisers, each installing its entry points in the order
// the home-screen process relies on. The Tempovue replacements are installed after the Lumiroll ones,
// so for the unlock and the legibility methods the Tempovue replacement is the outer one.
#pragma once

#include "tweak/runtime/tweak.h"

namespace tweak {

// The Activator listener classes, which register themselves in the home-screen process only.
void loadClasses(Tweak& tweak);
// Lumiroll reload once; its Darwin observer (coalescing); the four event notifications, in order.
void installLumirollReloadAndActionObservers(Tweak& tweak);
// Lock, Lumiroll unlock and Lumiroll motion replacements.
void installLumirollReplacements(Tweak& tweak);
// Day-change observer; Tempovue reload once (it cannot arm a timer: no application object yet); its
// Darwin observer (coalescing).
void installDayChangeAndTempovueReload(Tweak& tweak);
// Launch replacement; configureTimer and updateWallpaper added to SpringBoard; Tempovue unlock and
// Tempovue motion replacements; minute-tick replacement; updateWallpaper added to
// SBStatusBarStateAggregator.
void installTempovueReplacements(Tweak& tweak);

}  // namespace tweak
