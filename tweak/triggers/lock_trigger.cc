#include "tweak/triggers/lock_trigger.h"

#include "platform/foundation/time_of_day.h"

namespace tweak {
namespace {

// If the fallback does not parse either, the result is 0, which is midnight.
int minutesOf(std::string_view time, std::string_view fallback) {
  if (auto minutes = foundation::parseTimeOfDay(time)) return *minutes;
  return foundation::parseTimeOfDay(fallback).value_or(0);
}

int currentMinute(foundation::TimePoint now) {
  return foundation::parseTimeOfDay(foundation::timeOfDayText(now)).value_or(0);
}

bool laterThan(int nowMinute, int minute, foundation::RandomSource& random) {
  if (nowMinute != minute) return nowMinute > minute;
  // Only a tie draws from the random source; other minutes leave its sequence untouched.
  return random.uniform(2) != 0;
}

}  // namespace

bool nowIsLaterThan(foundation::TimePoint now, std::string_view time, std::string_view fallback,
                    foundation::RandomSource& random) {
  return laterThan(currentMinute(now), minutesOf(time, fallback), random);
}

CycleWindow cycleWindowOf(std::string_view start, std::string_view end) {
  return {minutesOf(start, kDefaultCycleStart), minutesOf(end, kDefaultCycleEnd)};
}

bool insideCycleWindow(foundation::TimePoint now, CycleWindow window, foundation::RandomSource& random) {
  const int minute = currentMinute(now);
  if (window.start <= window.end) {
    if (!laterThan(minute, window.start, random)) return false;
    return !laterThan(minute, window.end, random);
  }
  // Night window: it crosses midnight, so either side of it lets a lock through.
  if (laterThan(minute, window.start, random)) return true;
  return !laterThan(minute, window.end, random);
}

bool insideCycleWindow(foundation::TimePoint now, std::string_view start, std::string_view end,
                       foundation::RandomSource& random) {
  return insideCycleWindow(now, cycleWindowOf(start, end), random);
}

std::any lockReplacement(Tweak& tweak, objc::Object& manager, const objc::Args& args) {
  tweak.previous(Slot::Lock)(manager, args);
  const LumirollSnapshot& s = tweak.lumiroll;
  if (!s.masterSwitch || !tweak.lumirollSwitcher.ready() || !s.enabled) return {};
  if (s.cycleEnabled && !insideCycleWindow(tweak.env.mainLoop.now(), s.cycleWindow, tweak.env.random))
    return {};
  dispatchWallpaperMode(tweak.lumirollSwitcher, s.wallpaperMode);
  return {};
}

std::any lumirollUnlockReplacement(Tweak& tweak, objc::Object& manager, const objc::Args& args) {
  tweak.previous(Slot::LumirollUnlock)(manager, args);
  tweak.lumirollSwitcher.createHandle();
  return {};
}

}  // namespace tweak
