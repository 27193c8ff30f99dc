/*
 * Turns each entry of kActivatorActions into a runtime class whose methods answer Activator's
 * questions and, on an event, post a distributed notification named after the class. Loading such
 * a class creates one listener instance and registers it. The event method does no switching
 * itself: the action functions below do that work, acting on the Lumiroll switcher, or on the
 * preferences file and the snapshot for the toggle. State is shared through Tweak, which also owns
 * the listener instances.
 */
#include "tweak/triggers/activator_actions.h"

#include <string>
#include <vector>

#include "platform/foundation/device_root.h"
#include "platform/foundation/plist.h"
#include "platform/imaging/decode.h"
#include "preferences_file/keys.h"

namespace tweak {
namespace {

// +load of one listener class.
void registerListener(Tweak& tweak, objc::Class& listenerClass, std::string_view listenerName) {
  if (tweak.env.bundleIdentifier != springboard::kHomeScreenBundleIdentifier) return;
  objc::Runtime& runtime = tweak.env.runtime;
  // Looked up once and cached on the tweak, so the later listener classes reuse the class found by
  // the first.
  if (!tweak.activatorClass) tweak.activatorClass = runtime.objc_getClass("LAActivator");
  objc::Object* activator = nullptr;
  if (tweak.activatorClass) {
    activator = objc::as<objc::Object*>(runtime.send(&tweak.activatorClass->classObject(), "sharedInstance"))
                    .value_or(nullptr);
  }
  std::unique_ptr<objc::Object> listener = runtime.createInstance(listenerClass);
  runtime.send(activator, "registerListener:forName:", {listener.get(), std::string(listenerName)});
  // Activator is handed a bare pointer, so the tweak takes ownership here; otherwise the instance
  // would be destroyed when this function returns.
  tweak.listeners.push_back(std::move(listener));
}

// UIImage imageWithContentsOfFile: — none for a file that cannot be read.
std::any iconImage(const Tweak& tweak, std::string_view fileName) {
  const std::string devicePath = std::string(preferences_file::kSettingsBundleFolder) + std::string(fileName);
  imaging::DecodeResult decoded = imaging::decodeFile(tweak.env.root.resolve(devicePath));
  if (!decoded.image) return {};
  return imaging::ImageRef(decoded.image);
}

// The methods keep a pointer to the tweak, which must therefore outlive them, and their own copy
// of the action where they need it.
void defineListenerClass(Tweak& tweak, const ActivatorAction& action) {
  objc::Runtime& runtime = tweak.env.runtime;
  objc::Class& cls = runtime.registerClass(std::string(action.className), runtime.objc_getClass("NSObject"));
  Tweak* t = &tweak;
  runtime.defineMethod(cls, "activator:receiveEvent:", objc::Imp([t, action](objc::Object&, const objc::Args& args) {
                         t->env.distributed.post(std::string(action.className));
                         // Argument 0 is the activator and 1 the event. The event is marked
                         // handled whatever the action later achieves, even when the switcher is
                         // not ready.
                         t->env.runtime.send(objc::arg<objc::Object*>(args, 1).value_or(nullptr), "setHandled:", {true});
                         return std::any{};
                       }));
  runtime.defineMethod(cls, "activator:requiresSmallIconForListenerName:scale:",
                       objc::Imp([t](objc::Object&, const objc::Args& args) {
                         const double scale = objc::arg<double>(args, 2).value_or(1.0);
                         // Exactly 2.0 still takes the @2x file, while 2.5 takes @3x; a missing
                         // scale counts as 1.0 and takes @2x.
                         return iconImage(*t, scale > 2.0 ? kSmallIconAboveScale2 : kSmallIconUpToScale2);
                       }));
  runtime.defineMethod(cls, "activator:requiresLocalizedGroupForListenerName:",
                       objc::Imp([](objc::Object&, const objc::Args&) -> std::any { return std::string(kActivatorGroup); }));
  runtime.defineMethod(cls, "activator:requiresLocalizedTitleForListenerName:",
                       objc::Imp([](objc::Object&, const objc::Args&) -> std::any { return std::string(kActivatorTitle); }));
  runtime.defineMethod(cls, "activator:requiresLocalizedDescriptionForListenerName:",
                       objc::Imp([action](objc::Object&, const objc::Args&) -> std::any {
                         return std::string(action.description);
                       }));
  runtime.defineMethod(cls, "activator:requiresCompatibleEventModesForListenerWithName:",
                       objc::Imp([](objc::Object&, const objc::Args&) -> std::any {
                         return std::vector<std::string>{"springboard", "lockscreen", "application"};
                       }));
  runtime.defineMethod(
      cls, "load",
      objc::Imp([t, &cls, action](objc::Object&, const objc::Args&) {
        registerListener(*t, cls, action.listenerName);
        return std::any{};
      }),
      /*classMethod=*/true);
}

}  // namespace

// An event that comes before the switcher is ready is dropped, not kept for later.
void switchBothWallpapersAction(Tweak& tweak) {
  if (tweak.lumirollSwitcher.ready()) tweak.lumirollSwitcher.switchBothWallpapers();
}

void switchLockScreenWallpaperAction(Tweak& tweak) {
  if (!tweak.lumirollSwitcher.ready()) return;
  tweak.lumirollSwitcher.switchLockScreenWallpaper(preferences_file::valueOf(preferences_file::ScreenCode::Lock));
}

void switchHomeScreenWallpaperAction(Tweak& tweak) {
  if (tweak.lumirollSwitcher.ready()) tweak.lumirollSwitcher.switchHomeScreenWallpaper();
}

// The new value comes from the snapshot, not the file: with the snapshot off and the file already
// on, the file is written as on and the snapshot follows.
void toggleLumirollEnabledAction(Tweak& tweak) {
  const bool flipped = !tweak.lumiroll.enabled;
  // The snapshot follows the file: a write that fails leaves both as they were.
  const auto outcome = foundation::plist::mergeAndWrite(tweak.preferencesFile(), "lumirollEnabled", flipped);
  if (!outcome) {
    tweak.env.log.log("[Lumiroll] " + outcome.failure());
    return;
  }
  tweak.lumiroll.enabled = flipped;
}

// Registering a class does not run its load method here, so it is sent explicitly, after every
// class has been defined.
void loadListenerClasses(Tweak& tweak) {
  for (const ActivatorAction& action : kActivatorActions) defineListenerClass(tweak, action);
  for (const ActivatorAction& action : kActivatorActions) {
    tweak.env.runtime.sendToClass(action.className, "load");
  }
}

}  // namespace tweak
