/*
 * Keeps the interval chain going with one timer at a time: each firing does its work and then asks
 * for the next arming, so the chain ends as soon as a firing returns early. Launch and
 * timerRestart enter the chain by sending configureTimer, which reads tempovue.interval afresh.
 * The parsing functions reduce a stored value to seconds within kLimits, or to nothing.
 */
#include "tweak/triggers/interval_timer.h"

#include <chrono>
#include <string>

namespace tweak {
namespace {

constexpr preferences_file::Range kLimits = preferences_file::kIntervalRange;

std::optional<std::int32_t> validInterval(std::int64_t seconds) {
  if (seconds < kLimits.min || seconds > kLimits.max) return std::nullopt;
  return static_cast<std::int32_t>(seconds);
}

}  // namespace

std::optional<std::int32_t> parseIntervalText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Before this step the value is at most kLimits.max, so the 64-bit product has room: 214748364
    // followed by '8' gives 2147483648, which the next check refuses.
    seconds = seconds * 10 + (c - '0');
    if (seconds > kLimits.max) return std::nullopt;  // stop before the sum can overflow
  }
  // The loop tests only the upper limit; a text such as "0" is refused here.
  return validInterval(seconds);
}

std::optional<std::int32_t> intervalOf(const foundation::plist::Value& value) {
  if (const std::string* s = value.get<std::string>()) return parseIntervalText(*s);
  if (const std::int64_t* i = value.get<std::int64_t>()) return validInterval(*i);
  return std::nullopt;
}

objc::Object* sharedApplication(const Tweak& tweak) {
  return objc::as<objc::Object*>(tweak.env.runtime.sendToClass("UIApplication", "sharedApplication")).value_or(nullptr);
}

void timerRestart(Tweak& tweak) {
  // configureTimer only replaces the held timer, so the old one must be stopped first.
  tweak.invalidateIntervalTimer();
  tweak.env.runtime.send(sharedApplication(tweak), "configureTimer");
}

void configureTimer(Tweak& tweak, objc::Object& application) {
  const auto interval = std::chrono::duration<double>(static_cast<double>(tweak.tempovue.interval));
  const foundation::TimePoint fireDate =
      tweak.env.mainLoop.now() + std::chrono::duration_cast<foundation::Duration>(interval);
  std::shared_ptr<foundation::PersistentTimer> timer =
      tweak.env.timers.create(fireDate, kTimerServiceIdentifier, &application, "updateWallpaper");
  tweak.holdIntervalTimer(timer);
  timer->scheduleInRunLoop();
}

void intervalUpdateWallpaper(Tweak& tweak, objc::Object& application) {
  const TempovueSnapshot& s = tweak.tempovue;
  if (!s.enabled) return;
  if (s.masterSwitch && tweak.tempovueSwitcher.ready()) dispatchWallpaperMode(tweak.tempovueSwitcher, s.wallpaperMode);
  // Sent even when no switch took place, so a switcher that is not ready does not break the chain.
  tweak.env.runtime.send(&application, "configureTimer");
}

std::any launchReplacement(Tweak& tweak, objc::Object& application, const objc::Args& args) {
  tweak.previous(Slot::Launch)(application, args);
  if (tweak.tempovue.enabled) tweak.env.runtime.send(&application, "configureTimer");
  return {};
}

std::any tempovueUnlockReplacement(Tweak& tweak, objc::Object& manager, const objc::Args& args) {
  tweak.previous(Slot::TempovueUnlock)(manager, args);
  tweak.tempovueSwitcher.createHandle();
  return {};
}

}  // namespace tweak
