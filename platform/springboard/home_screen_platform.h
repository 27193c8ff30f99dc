// The home-screen process's own classes in the object runtime: NSObject, UIApplication, SpringBoard,
// SBLockScreenManager and SBStatusBarStateAggregator, with the platform's implementations of the
// methods the tweak replaces. Hosts drive the process through `launch`, `lock`, `unlock` and
// `refreshStatusBarClock`, each a send through the runtime, so replacements run as on the device.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/objc/runtime.h"

namespace springboard {

inline constexpr const char* kRootClass = "NSObject";
inline constexpr const char* kApplicationClass = "UIApplication";
inline constexpr const char* kSpringBoardClass = "SpringBoard";
inline constexpr const char* kLockScreenManagerClass = "SBLockScreenManager";
inline constexpr const char* kStatusBarAggregatorClass = "SBStatusBarStateAggregator";

class HomeScreenPlatform {
 public:
  // Registers the classes. The lock-screen manager and the status-bar aggregator exist from the start;
  // the device starts locked. The SpringBoard object exists only from `launch` on.
  HomeScreenPlatform(objc::Runtime& runtime, foundation::RunLoop& loop);
  HomeScreenPlatform(const HomeScreenPlatform&) = delete;
  HomeScreenPlatform& operator=(const HomeScreenPlatform&) = delete;

  // Creates the SpringBoard object (UIApplication sharedApplication from now on) and sends it
  // applicationDidFinishLaunching:. False, and nothing sent, when it has launched already.
  bool launch();
  // lockUIFromSource:withOptions: to the lock-screen manager.
  void lock();
  // _finishUIUnlockFromSource:withOptions: to the lock-screen manager.
  void unlock();
  // _updateTimeItems to the status-bar aggregator, as the status bar does when it refreshes its clock.
  void refreshStatusBarClock();

  bool launched() const { return application_ != nullptr; }
  // Whether the platform's own applicationDidFinishLaunching: has run (a replacement calls on to it).
  bool finishedLaunching() const { return finishedLaunching_; }
  // The lock-screen manager's locked flag, as the platform's own implementations keep it.
  bool locked() const { return locked_; }
  // The time text the status bar shows since its last refresh; empty before.
  const std::string& statusBarTime() const { return statusBarTime_; }

  objc::Object* application() const { return application_.get(); }
  objc::Object* lockScreenManager() const { return lockScreenManager_.get(); }
  objc::Object* statusBarAggregator() const { return statusBarAggregator_.get(); }

 private:
  objc::Runtime& runtime_;
  foundation::RunLoop& loop_;
  std::unique_ptr<objc::Object> application_;
  std::unique_ptr<objc::Object> lockScreenManager_;
  std::unique_ptr<objc::Object> statusBarAggregator_;
  bool locked_ = true;
  bool finishedLaunching_ = false;
  std::string statusBarTime_;
};

}  // namespace springboard
