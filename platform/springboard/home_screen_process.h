// The home-screen process: its services, its platform classes, and the substrate's part of loading the
// tweak. It runs on any run loop: the simulator and tests hand it the virtual one, a real host the real
// one. Hosts listen to its services (log, timers, wallpaper store, notify centers) to report events.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/device_root.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/persistent_timer.h"
#include "platform/foundation/random.h"
#include "platform/foundation/run_loop.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/objc/runtime.h"
#include "platform/photos/access_gate.h"
#include "platform/photos/library.h"
#include "platform/springboard/clock_events.h"
#include "platform/springboard/environment.h"
#include "platform/springboard/home_screen_platform.h"

namespace springboard {

struct HomeScreenOptions {
  std::filesystem::path root;                    // the device's "/"
  imaging::Size screen{750, 1334};               // the main screen, in pixels
  std::uint64_t seed = 0;                        // arc4random_uniform's source
  std::string bundleIdentifier{kHomeScreenBundleIdentifier};
  bool activatorInstalled = true;                // LAActivator and LAEvent exist
};

class HomeScreenProcess {
 public:
  // The loop, the log and the photo library must outlive the process. The clock events start at once
  // (the status bar refreshes only once the home screen has launched).
  HomeScreenProcess(const HomeScreenOptions& options, foundation::RunLoop& loop, foundation::Log& log,
                    photos::LibraryFactory& photoLibrary);
  HomeScreenProcess(const HomeScreenProcess&) = delete;
  HomeScreenProcess& operator=(const HomeScreenProcess&) = delete;

  // The substrate: calls the tweak library's load function, on this thread, before the launch.
  void loadTweak(TweakLoadFunction& load) { load(environment_); }

  // The platform's calls, each through the runtime (see HomeScreenPlatform).
  bool launch() { return platform_.launch(); }
  void lock() { platform_.lock(); }
  void unlock() { platform_.unlock(); }
  // A wallpaper controller the tweak did not create reports changed legibility settings.
  void legibilityChanged();
  // The photo library refuses access (deny) or allows it again.
  void setPhotoAccessRefused(bool refused) { photoGate_.setRefused(refused); }
  bool photoAccessRefused() const { return photoGate_.refused(); }
  // The system clock was set or the time zone changed (see ClockEvents::clockChanged).
  void clockChanged() { clock_.clockChanged(); }

  Environment& environment() { return environment_; }
  objc::Runtime& runtime() { return runtime_; }
  foundation::RunLoop& loop() { return loop_; }
  foundation::DarwinNotifyCenter& darwin() { return darwin_; }
  foundation::NotificationCenter& distributed() { return distributed_; }
  foundation::NotificationCenter& local() { return local_; }
  foundation::PersistentTimers& timers() { return timers_; }
  imaging::WallpaperStore& wallpapers() { return wallpapers_; }
  HomeScreenPlatform& platform() { return platform_; }
  const foundation::DeviceRoot& root() const { return root_; }

 private:
  foundation::RunLoop& loop_;
  foundation::DeviceRoot root_;
  objc::Runtime runtime_;
  foundation::DarwinNotifyCenter darwin_;
  foundation::NotificationCenter distributed_;
  foundation::NotificationCenter local_;
  foundation::PersistentTimers timers_;
  foundation::SeededRandom random_;
  imaging::WallpaperStore wallpapers_;
  photos::AccessGate photoGate_;
  HomeScreenPlatform platform_;
  ClockEvents clock_;
  Environment environment_;
};

}  // namespace springboard
