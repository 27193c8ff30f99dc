// The tweak's process-wide state: one object, made by the load function (or by a test), holding both
// snapshots, both switchers, the seven replacement slots, the interval timer and the Activator class
// cache. Every entry point receives it; all of them run on the main thread, so nothing is locked.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/persistent_timer.h"
#include "platform/objc/runtime.h"
#include "platform/springboard/environment.h"
#include "tweak/runtime/snapshots.h"
#include "tweak/switcher/motion.h"
#include "tweak/switcher/switcher.h"

namespace tweak {

// The implementation each replacement found in force when it was installed; a replacement calls on
// through its slot with exactly the receiver and arguments it received.
struct Slots {
  objc::Imp lock;
  objc::Imp lumirollUnlock;
  objc::Imp lumirollMotion;
  objc::Imp launch;
  objc::Imp tempovueUnlock;
  objc::Imp tempovueMotion;
  objc::Imp minuteTick;
};

class Tweak {
 public:
  // The environment must outlive the tweak: what the tweak installs calls back into it.
  explicit Tweak(springboard::Environment& environment);
  Tweak(const Tweak&) = delete;
  Tweak& operator=(const Tweak&) = delete;

  // What the substrate does after opening the library: the class loads (the Activator listeners
  // register themselves, only in the home-screen process), then initialisers 1 to 4 in order.
  void load();

  // The preferences file under the device root.
  std::filesystem::path preferencesFile() const;

  springboard::Environment& env;
  LumirollSnapshot lumiroll;
  TempovueSnapshot tempovue;
  ControllerOrigins origins;
  Switcher lumirollSwitcher;
  Switcher tempovueSwitcher;
  Slots slots;
  // The interval timer armed last; arming drops the reference without invalidating.
  std::shared_ptr<foundation::PersistentTimer> intervalTimer;
  // LAActivator once a registration found it; shared by the four listener classes.
  objc::Class* activatorClass = nullptr;
  // One instance per listener class, made at registration and never released.
  std::vector<std::unique_ptr<objc::Object>> listeners;
};

}  // namespace tweak
