// The scripted story of `lumiroll demo --script`: simulator commands, each "# " line a chapter heading.
#pragma once

namespace hosts::demo {

// The text starts right after the opening parenthesis, so the first line is already a heading.
// Settings are written first and take a `post` after them to announce the reload, so keep that
// order when adding chapters. The clock starts at 08:00, so `advance 12h` passes both moments,
// 12:30 and 18:00, and spans six timer periods of 7200 s.
inline constexpr const char* kStoryScript = R"(# Lumiroll mode: once the device was unlocked, every lock switches both screens.
set albumNameLockscreenLumiroll string Travel
set albumNameHomescreenLumiroll string Family
post com.dervaki.lumiroll/reloadLumirollSettings
launch
unlock
lock
unlock
lock
# An Activator gesture switches the lock screen, going on with the same sequence.
activator com.dervaki.lumirollevent.switchlockscreenwallpaper
# Blur the home screen only, at radius 12.
set blurEnabledLumiroll bool true
set blurStrengthLumiroll real 12
set blurModeLumiroll int 1
post com.dervaki.lumiroll/reloadLumirollSettings
unlock
lock
# The toggle turns Lumiroll mode off: the next lock switches nothing.
activator com.dervaki.lumirollevent.togglelumirollenabled
unlock
lock
# Tempovue mode: the lock screen every two hours, and both moments of the day.
set albumNameLockscreenTempovue string Travel
set albumNameHomescreenTempovue string Family
set wallpaperModeTempovue int 2
set tempovueTime string 7200
set tempovueEnabled bool true
set tempovueMomentsEnabled bool true
set moments strings 12:30,18:00
post com.dervaki.lumiroll/reloadTempovueSettings
advance 12h
state
)";

}  // namespace hosts::demo
