// Lumiroll mode's trigger: a switch after every lock, optionally only inside the daily cycle window,
// and the Lumiroll unlock replacement that makes the Lumiroll switcher ready.
#pragma once

#include <any>
#include <string_view>

#include "platform/foundation/random.h"
#include "platform/foundation/run_loop.h"
#include "platform/objc/runtime.h"
#include "preferences_file/keys.h"
#include "tweak/runtime/tweak.h"

namespace tweak {

inline constexpr std::string_view kDefaultCycleStart = preferences_file::builtInOf<std::string_view>("cycleStartTime");
inline constexpr std::string_view kDefaultCycleEnd = preferences_file::builtInOf<std::string_view>("cycleEndTime");

// Whether the current minute (local "HH:mm", seconds dropped) is later than `time`. The same minute is
// a coin toss (random.uniform(2) != 0). A `time` that is not "HH:mm" counts as `fallback`.
bool nowIsLaterThan(foundation::TimePoint now, std::string_view time, std::string_view fallback,
                    foundation::RandomSource& random);

// The window from `start` to `end` ("HH:mm"); texts that do not parse count as 10:00 and 20:00.
CycleWindow cycleWindowOf(std::string_view start, std::string_view end);

// Whether a lock at `now` may switch under the cycle window: start < now < end, each boundary minute a
// coin toss. A window whose start is later than its end is a night window: now > start or now < end.
bool insideCycleWindow(foundation::TimePoint now, CycleWindow window, foundation::RandomSource& random);
bool insideCycleWindow(foundation::TimePoint now, std::string_view start, std::string_view end,
                       foundation::RandomSource& random);

// lockUIFromSource:withOptions: — the platform locks first; then, with the master switch on, the
// Lumiroll switcher ready, Lumiroll mode on and (when the cycle is on) inside the window, one switch by
// the wallpaper mode.
std::any lockReplacement(Tweak& tweak, objc::Object& manager, const objc::Args& args);

// _finishUIUnlockFromSource:withOptions:, inner: the platform finishes the unlock first, then the
// Lumiroll switcher makes its photo library handle once.
std::any lumirollUnlockReplacement(Tweak& tweak, objc::Object& manager, const objc::Args& args);

}  // namespace tweak
