// Tempovue mode's moments: times of day held against the status bar's clock refresh. A moment that
// equals the current "HH:mm" starts one Tempovue switch and leaves the pending list; the list is
// restored from the file at load, by every Tempovue reload that finds `moments`, and at each calendar
// day change.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "platform/objc/runtime.h"
#include "tweak/runtime/tweak.h"

namespace tweak {

// The day-change handler: the pending moments become a copy of the stored `moments` array; no file,
// no key or a value that is no array leaves them as they are. Touches no other field.
void restorePendingMoments(Tweak& tweak);

// _updateTimeItems: the platform refreshes its clock first, then the moments check. With moments off,
// or the master switch off, nothing is looked at or used up. Otherwise every pending entry equal to the
// current time text sends updateWallpaper to the receiver and leaves the list, in list order.
std::any minuteTickReplacement(Tweak& tweak, objc::Object& aggregator, const objc::Args& args);

// updateWallpaper, added to SBStatusBarStateAggregator: with moments on and the Tempovue switcher
// ready, one Tempovue switch by the wallpaper mode. Never touches the interval timer.
void momentUpdateWallpaper(Tweak& tweak);

}  // namespace tweak
