/*
 * Connects the tweak's handlers to the host process through observers on the Darwin, distributed
 * and local notification centres, hooks on platform methods, and new methods added to platform
 * classes. Handlers run later, when the platform sends the message or delivers the notification;
 * only the two reloads also run here directly. The lambdas hold a raw pointer to the Tweak, so
 * that object must stay alive at the same address for as long as they can fire.
 */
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

// Objective-C type encoding: returns void and takes just the implicit receiver and selector.
constexpr const char* kVoidNoArguments = "v@:";

// A replacement that hands the platform's receiver and arguments to a trigger.
using Replacement = std::any (*)(Tweak&, objc::Object&, const objc::Args&);
objc::Imp bind(Tweak& tweak, Replacement replacement) {
  Tweak* t = &tweak;
  return objc::Imp([t, replacement](objc::Object& self, const objc::Args& args) { return replacement(*t, self, args); });
}

// class_addMethod leaves a method the class already defines in place, so an existing
// implementation wins over `imp`.
void addMethod(Tweak& tweak, const char* className, const char* selector, objc::Imp imp) {
  objc::Runtime& runtime = tweak.env.runtime;
  runtime.class_addMethod(runtime.objc_getClass(className), selector, std::move(imp), kVoidNoArguments);
}

// The zoom setting and the previous implementation are looked up on each call, not captured. A
// reload therefore takes effect without hooking again, and the slot, still empty while this Imp is
// being built, is filled by the time it runs.
objc::Imp motion(Tweak& tweak, SwitcherMode mode) {
  Tweak* t = &tweak;
  return objc::Imp([t, mode](objc::Object& controller, const objc::Args& args) {
    const bool lumirollMode = mode == SwitcherMode::Lumiroll;
    const bool zoom = lumirollMode ? t->lumiroll.perspectiveZoom : t->tempovue.perspectiveZoom;
    // Both modes hook the same selector, so each needs its own slot: with a shared one, the second
    // hook would store Lumiroll's replacement there and Lumiroll would then call itself.
    const objc::Imp& previous = t->previous(lumirollMode ? Slot::LumirollMotion : Slot::TempovueMotion);
    return motionReplacement(mode, zoom, t->origins, t->env.runtime, controller, args, previous);
  });
}

}  // namespace

void loadClasses(Tweak& tweak) { loadListenerClasses(tweak); }

void installLumirollReloadAndActionObservers(Tweak& tweak) {
  Tweak* t = &tweak;
  lumirollReload(tweak);
  tweak.env.darwin.addObserver(std::string(preferences_file::kReloadLumirollNotification), [t] { lumirollReload(*t); },
                               /*coalesce=*/true);
  for (const ActivatorAction& action : kActivatorActions) {
    // The handler is copied into the lambda, so nothing refers to the loop variable afterwards.
    tweak.env.distributed.addObserver(std::string(action.className),
                                      [t, handler = action.handler](const std::string&) { handler(*t); });
  }
}

void installLumirollReplacements(Tweak& tweak) {
  tweak.hook(Slot::Lock, "SBLockScreenManager", "lockUIFromSource:withOptions:", bind(tweak, &lockReplacement));
  tweak.hook(Slot::LumirollUnlock, "SBLockScreenManager", "_finishUIUnlockFromSource:withOptions:",
             bind(tweak, &lumirollUnlockReplacement));
  tweak.hook(Slot::LumirollMotion, "PLStaticWallpaperImageViewController", "providerLegibilitySettingsChanged:",
             motion(tweak, SwitcherMode::Lumiroll));
}

void installDayChangeAndTempovueReload(Tweak& tweak) {
  Tweak* t = &tweak;
  tweak.env.local.addObserver(foundation::kCalendarDayChangedNotification,
                              [t](const std::string&) { restorePendingMoments(*t); });
  tempovueReload(tweak);
  tweak.env.darwin.addObserver(std::string(preferences_file::kReloadTempovueNotification), [t] { tempovueReload(*t); },
                               /*coalesce=*/true);
}

void installTempovueReplacements(Tweak& tweak) {
  Tweak* t = &tweak;
  tweak.hook(Slot::Launch, "SpringBoard", "applicationDidFinishLaunching:", bind(tweak, &launchReplacement));
  addMethod(tweak, "SpringBoard", "configureTimer", objc::Imp([t](objc::Object& self, const objc::Args&) {
              configureTimer(*t, self);
              return std::any{};
            }));
  addMethod(tweak, "SpringBoard", "updateWallpaper", objc::Imp([t](objc::Object& self, const objc::Args&) {
              intervalUpdateWallpaper(*t, self);
              return std::any{};
            }));
  // The selector already carries the Lumiroll hook, so this slot receives Lumiroll's replacement,
  // not the platform's method. Hooking in the other order would reverse the nesting.
  tweak.hook(Slot::TempovueUnlock, "SBLockScreenManager", "_finishUIUnlockFromSource:withOptions:",
             bind(tweak, &tempovueUnlockReplacement));
  tweak.hook(Slot::TempovueMotion, "PLStaticWallpaperImageViewController", "providerLegibilitySettingsChanged:",
             motion(tweak, SwitcherMode::Tempovue));
  tweak.hook(Slot::MinuteTick, "SBStatusBarStateAggregator", "_updateTimeItems", bind(tweak, &minuteTickReplacement));
  // This shares its selector name with the SpringBoard method above but belongs to another class,
  // so the two stay separate; this one ignores its receiver.
  addMethod(tweak, "SBStatusBarStateAggregator", "updateWallpaper", objc::Imp([t](objc::Object&, const objc::Args&) {
              momentUpdateWallpaper(*t);
              return std::any{};
            }));
}

}  // namespace tweak
