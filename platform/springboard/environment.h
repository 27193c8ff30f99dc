// What the home-screen process hands the tweak library it loads: its services. Platform classes
// (SpringBoard, SBLockScreenManager, SBStatusBarStateAggregator, PLStaticWallpaperImageViewController,
// UIApplication, LAActivator when installed) are reached by name through the runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/device_root.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/persistent_timer.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/random.h"
#include "platform/foundation/run_loop.h"
#include "platform/imaging/image.h"
#include "platform/imaging/wallpaper_write_ahead.h"
#include "platform/objc/runtime.h"
#include "platform/photos/library.h"

namespace springboard {

// The home-screen process's bundle identifier.
inline constexpr std::string_view kHomeScreenBundleIdentifier = "com.apple.springboard";

// A photo a wallpaper switcher is about to apply.
struct SwitchedPhoto {
  std::string_view mode;    // the switcher's, as the state report names it ("lumiroll", "tempovue")
  std::int32_t screenCode;  // the wallpaper's
  bool shuffle = false;     // the mode draws its photos at random
  std::string_view album;
  std::int64_t index = 0;   // the photo's place in the album; -1: none yet
  std::int64_t count = 0;   // the album's photos
};

// A host that follows the switches hands one in (the desktop host, which shows them on the monitors
// and keeps a deck for the shuffled albums); the device and the simulator hand in none.
class SwitchFollower {
 public:
  virtual ~SwitchFollower() = default;
  // Just before the photo's wallpaper is saved: the store's saved listeners hear of it next.
  virtual void applying(const SwitchedPhoto& photo) = 0;
  // Under shuffle, once `photo` was applied (or its wallpaper could not be saved): the place, below
  // `photo.count`, of the photo that screen takes next; none leaves it to arc4random_uniform. Asked
  // with `photo.index` -1 before a screen's first pick from its album (at start, after the indices
  // were reset): where it starts; none leaves it at the first photo.
  virtual std::optional<std::int64_t> nextShuffled(const SwitchedPhoto& photo) = 0;
};

struct Environment {
  objc::Runtime& runtime;
  foundation::RunLoop& mainLoop;
  foundation::DarwinNotifyCenter& darwin;
  foundation::NotificationCenter& distributed;  // NSDistributedNotificationCenter defaultCenter
  foundation::NotificationCenter& local;        // NSNotificationCenter defaultCenter
  foundation::Log& log;                         // NSLog
  foundation::PersistentTimers& timers;         // PCPersistentTimer
  foundation::RandomSource& random;             // arc4random_uniform
  const foundation::DeviceRoot& root;
  photos::LibraryFactory& photoLibraries;       // ALAssetsLibrary alloc init
  imaging::Size screen;                         // the main screen, in pixels
  std::string bundleIdentifier;                 // NSBundle mainBundle bundleIdentifier
  // Where the next wallpaper can be written ahead, from any thread (the saves themselves go through
  // PLStaticWallpaperImageViewController); none: nothing is written ahead.
  std::shared_ptr<imaging::WallpaperWriteAhead> wallpaperWriteAhead;
  // Told of each photo a switcher applies; none: nothing follows them.
  SwitchFollower* switchFollower = nullptr;
};

// A tweak library exports one C function of this type. The substrate calls it once, on the main
// thread, right after opening the library: class loads first, then the initialisers in their order.
using TweakLoadFunction = void(Environment&);

// A second export, for hosts that report on the tweak (the simulator's `state`): fills the dictionary
// with what the loaded tweak holds, or leaves it empty before the load.
using TweakStateFunction = void(foundation::plist::Dictionary&);

// A third, for a host that keeps the switchers' places across its restarts (the desktop host): sets
// the photo indices named as the state's "switchers" names them; nothing before the load.
using TweakPlaceFunction = void(const foundation::plist::Dictionary&);

}  // namespace springboard
