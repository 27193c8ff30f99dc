#include "tweak/triggers/interval_timer.h"

#include <chrono>

namespace tweak {

objc::Object* sharedApplication(const Tweak& tweak) {
  return objc::as<objc::Object*>(tweak.env.runtime.sendToClass("UIApplication", "sharedApplication")).value_or(nullptr);
}

void timerRestart(Tweak& tweak) {
  if (tweak.intervalTimer) tweak.intervalTimer->invalidate();
  tweak.env.runtime.send(sharedApplication(tweak), "configureTimer");
}

void configureTimer(Tweak& tweak, objc::Object& application) {
  const auto interval = std::chrono::duration<double>(static_cast<double>(tweak.tempovue.interval));
  const foundation::TimePoint fireDate =
      tweak.env.mainLoop.now() + std::chrono::duration_cast<foundation::Duration>(interval);
  tweak.intervalTimer = tweak.env.timers.create(fireDate, kTimerServiceIdentifier, &application, "updateWallpaper");
  tweak.intervalTimer->scheduleInRunLoop();
}

void intervalUpdateWallpaper(Tweak& tweak, objc::Object& application) {
  const TempovueSnapshot& s = tweak.tempovue;
  if (!s.enabled) return;
  if (s.masterSwitch && tweak.tempovueSwitcher.ready()) dispatchWallpaperMode(tweak.tempovueSwitcher, s.wallpaperMode);
  tweak.env.runtime.send(&application, "configureTimer");
}

std::any launchReplacement(Tweak& tweak, objc::Object& application, const objc::Args& args) {
  tweak.slots.launch(application, args);
  if (tweak.tempovue.enabled) tweak.env.runtime.send(&application, "configureTimer");
  return {};
}

std::any tempovueUnlockReplacement(Tweak& tweak, objc::Object& manager, const objc::Args& args) {
  tweak.slots.tempovueUnlock(manager, args);
  tweak.tempovueSwitcher.createHandle();
  return {};
}

}  // namespace tweak
