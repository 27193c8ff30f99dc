// Tempovue mode's interval timer: a one-shot persistent timer armed again after every firing, the two
// methods added to SpringBoard, the launch replacement and the Tempovue unlock replacement.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/plist.h"
#include "platform/objc/runtime.h"
#include "preferences_file/keys.h"
#include "tweak/runtime/tweak.h"

namespace tweak {

inline constexpr std::int32_t kDefaultInterval = preferences_file::builtInOf<std::int32_t>("tempovueTime");
inline constexpr const char* kTimerServiceIdentifier = "com.dervaki.lumirolltempovue";

// The interval text of `tempovueTime`, read as a number formatter with the locale "en_US" and fractions
// refused reads it: decimal digits only. Seconds outside the key's range (below 1, or beyond the
// signed 32-bit range) are refused too. None means "not an interval": the reload then falls back to
// the built-in interval.
std::optional<std::int32_t> parseIntervalText(std::string_view text);

// `tempovueTime` as stored: a text goes through parseIntervalText; an integer (only a hand-edited file
// holds one) is taken as the whole number it is, with the same limits; any other value is no interval.
std::optional<std::int32_t> intervalOf(const foundation::plist::Value& value);

// The application object (UIApplication sharedApplication): the SpringBoard object once it exists.
objc::Object* sharedApplication(const Tweak& tweak);

// Invalidates the held timer, then sends configureTimer to the application object; while there is no
// application object (the reload at load time) the second step does nothing.
void timerRestart(Tweak& tweak);

// configureTimer, added to SpringBoard: a timer due one interval from now, targeting the receiver with
// updateWallpaper, held (the previous one dropped, not invalidated) and scheduled on the main loop. It
// does not look at tempovueEnabled.
void configureTimer(Tweak& tweak, objc::Object& application);

// updateWallpaper, added to SpringBoard and sent by the timer. With tempovueEnabled off: nothing, and the
// chain of timers ends. Otherwise one Tempovue switch (when the switcher is ready and the master switch
// is on), then the next arming.
void intervalUpdateWallpaper(Tweak& tweak, objc::Object& application);

// applicationDidFinishLaunching: the platform's launch first, then the first arming when tempovueEnabled.
std::any launchReplacement(Tweak& tweak, objc::Object& application, const objc::Args& args);

// _finishUIUnlockFromSource:withOptions:, outer: the previous implementation (the Lumiroll unlock
// replacement) first, then the Tempovue switcher makes its photo library handle once.
std::any tempovueUnlockReplacement(Tweak& tweak, objc::Object& manager, const objc::Args& args);

}  // namespace tweak
