// The tweak's process-wide state: one object, made by the load function (or by a test), holding both
// snapshots, both switchers, the seven replacement slots, the interval timer and the Activator class
// cache. The slots and the timer are the tweak's own: only its entry points reach them. Every entry point receives it; all of them run on the main thread, so nothing is locked.
#pragma once

#include <array>
#include <cstddef>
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

// The seven replacements, each with a slot for the implementation it found in force when it was
// installed.
enum class Slot { Lock, LumirollUnlock, LumirollMotion, Launch, TempovueUnlock, TempovueMotion, MinuteTick };
inline constexpr std::size_t kSlotCount = 7;

class Tweak {
 public:
  // The environment must outlive the tweak: what the tweak installs calls back into it.
  explicit Tweak(springboard::Environment& environment);
  Tweak(const Tweak&) = delete;
  Tweak& operator=(const Tweak&) = delete;

  // What the substrate does after opening the library: the class loads (the Activator listeners
  // register themselves, only in the home-screen process), then the four initialisers in order.
  void load();

  // The preferences file under the device root.
  std::filesystem::path preferencesFile() const;

  // Replaces `selector` of the platform class `className` through the substrate; the implementation in
  // force before goes into `slot`.
  void hook(Slot slot, const char* className, const char* selector, objc::Imp replacement);
  // What a replacement does to call on: the implementation in its slot, with exactly the receiver and
  // arguments the replacement received.
  const objc::Imp& previous(Slot slot) const { return slots_[static_cast<std::size_t>(slot)]; }

  // Holds a newly armed interval timer, dropping the reference to the previous one without
  // invalidating it.
  void holdIntervalTimer(std::shared_ptr<foundation::PersistentTimer> timer) { intervalTimer_ = std::move(timer); }
  // Invalidates the interval timer held, if any (it stays held).
  void invalidateIntervalTimer() {
    if (intervalTimer_) intervalTimer_->invalidate();
  }

  springboard::Environment& env;
  LumirollSnapshot lumiroll;
  TempovueSnapshot tempovue;
  ControllerOrigins origins;
  Switcher lumirollSwitcher;
  Switcher tempovueSwitcher;
  // LAActivator once a registration found it; shared by the four listener classes.
  objc::Class* activatorClass = nullptr;
  // One instance per listener class, made at registration and never released.
  std::vector<std::unique_ptr<objc::Object>> listeners;

 private:
  std::array<objc::Imp, kSlotCount> slots_;
  std::shared_ptr<foundation::PersistentTimer> intervalTimer_;
};

}  // namespace tweak
