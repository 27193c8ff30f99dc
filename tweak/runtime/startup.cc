#include "tweak/runtime/startup.h"

#include <string>

#include "platform/foundation/notifications.h"
#include "preferences_file/keys.h"
#include "tweak/runtime/reloads.h"
#include "tweak/switcher/motion.h"
#include "tweak/triggers/activator_actions.h"
#include "tweak/triggers/interval_timer.h"
#include "tweak/triggers/lock_trigger.h"
#include "tweak/triggers/moments.h"

namespace tweak {
namespace {

constexpr const char* kVoidNoArguments = "v@:";

// A replacement that hands the platform's receiver and arguments to a trigger.
using Replacement = std::any (*)(Tweak&, objc::Object&, const objc::Args&);
objc::Imp bind(Tweak& tweak, Replacement replacement) {
  Tweak* t = &tweak;
  return objc::Imp([t, replacement](objc::Object& self, const objc::Args& args) { return replacement(*t, self, args); });
}

void hook(Tweak& tweak, const char* className, const char* selector, objc::Imp replacement, objc::Imp* slot) {
  objc::Runtime& runtime = tweak.env.runtime;
  runtime.MSHookMessageEx(runtime.objc_getClass(className), selector, std::move(replacement), slot);
}

void addMethod(Tweak& tweak, const char* className, const char* selector, objc::Imp imp) {
  objc::Runtime& runtime = tweak.env.runtime;
  runtime.class_addMethod(runtime.objc_getClass(className), selector, std::move(imp), kVoidNoArguments);
}

objc::Imp motion(Tweak& tweak, SwitcherMode mode) {
  Tweak* t = &tweak;
  return objc::Imp([t, mode](objc::Object& controller, const objc::Args& args) {
    const bool lumirollMode = mode == SwitcherMode::Lumiroll;
    const bool zoom = lumirollMode ? t->lumiroll.perspectiveZoom : t->tempovue.perspectiveZoom;
    const objc::Imp& previous = lumirollMode ? t->slots.lumirollMotion : t->slots.tempovueMotion;
    return motionReplacement(mode, zoom, t->origins, t->env.runtime, controller, args, previous);
  });
}

}  // namespace

void loadClasses(Tweak& tweak) { loadListenerClasses(tweak); }

void initialiser1(Tweak& tweak) {
  Tweak* t = &tweak;
  lumirollReload(tweak);
  tweak.env.darwin.addObserver(std::string(preferences_file::kReloadLumirollNotification), [t] { lumirollReload(*t); },
                               /*coalesce=*/true);
  for (const ActivatorAction& action : kActivatorActions) {
    tweak.env.distributed.addObserver(std::string(action.className),
                                      [t, handler = action.handler](const std::string&) { handler(*t); });
  }
}

void initialiser2(Tweak& tweak) {
  Slots& s = tweak.slots;
  hook(tweak, "SBLockScreenManager", "lockUIFromSource:withOptions:", bind(tweak, &lockReplacement), &s.lock);
  hook(tweak, "SBLockScreenManager", "_finishUIUnlockFromSource:withOptions:", bind(tweak, &lumirollUnlockReplacement),
       &s.lumirollUnlock);
  hook(tweak, "PLStaticWallpaperImageViewController", "providerLegibilitySettingsChanged:",
       motion(tweak, SwitcherMode::Lumiroll), &s.lumirollMotion);
}

void initialiser3(Tweak& tweak) {
  Tweak* t = &tweak;
  tweak.env.local.addObserver(foundation::kCalendarDayChangedNotification,
                              [t](const std::string&) { restorePendingMoments(*t); });
  tempovueReload(tweak);
  tweak.env.darwin.addObserver(std::string(preferences_file::kReloadTempovueNotification), [t] { tempovueReload(*t); },
                               /*coalesce=*/true);
}

void initialiser4(Tweak& tweak) {
  Tweak* t = &tweak;
  Slots& s = tweak.slots;
  hook(tweak, "SpringBoard", "applicationDidFinishLaunching:", bind(tweak, &launchReplacement), &s.launch);
  addMethod(tweak, "SpringBoard", "configureTimer", objc::Imp([t](objc::Object& self, const objc::Args&) {
              configureTimer(*t, self);
              return std::any{};
            }));
  addMethod(tweak, "SpringBoard", "updateWallpaper", objc::Imp([t](objc::Object& self, const objc::Args&) {
              intervalUpdateWallpaper(*t, self);
              return std::any{};
            }));
  hook(tweak, "SBLockScreenManager", "_finishUIUnlockFromSource:withOptions:", bind(tweak, &tempovueUnlockReplacement),
       &s.tempovueUnlock);
  hook(tweak, "PLStaticWallpaperImageViewController", "providerLegibilitySettingsChanged:",
       motion(tweak, SwitcherMode::Tempovue), &s.tempovueMotion);
  hook(tweak, "SBStatusBarStateAggregator", "_updateTimeItems", bind(tweak, &minuteTickReplacement), &s.minuteTick);
  addMethod(tweak, "SBStatusBarStateAggregator", "updateWallpaper", objc::Imp([t](objc::Object&, const objc::Args&) {
              momentUpdateWallpaper(*t);
              return std::any{};
            }));
}

}  // namespace tweak
