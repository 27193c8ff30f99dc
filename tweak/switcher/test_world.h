// For the tests of this folder: a home-screen process in miniature. A virtual run loop, an in-memory
// photo library, the wallpaper classes over a fresh device root, a scripted random source, and a
// record of every wallpaper saved, motion setting and log line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/persistent_timer.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/make.h"
#include "platform/imaging/wallpaper_controller.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/photos/memory_library.h"
#include "platform/springboard/environment.h"
#include "testing/counting_libraries.h"
#include "testing/scripted_random.h"
#include "testing/temporary_folder.h"
#include "tweak/runtime/snapshots.h"
#include "tweak/switcher/switcher.h"

namespace tweak::testing_world {

// A small photo named `name`, `seed` varying its pixels.
inline photos::MemoryLibrary::Photo photo(const std::string& name, std::uint32_t seed = 0) {
  return {name, imaging::patternImage({24, 16}, seed)};
}

struct World {
  test_support::TemporaryFolder folder;
  foundation::DeviceRoot root{folder.path()};
  foundation::VirtualRunLoop loop{foundation::TimePoint{}};
  objc::Runtime runtime;
  foundation::DarwinNotifyCenter darwin{loop};
  foundation::NotificationCenter distributed{loop};
  foundation::NotificationCenter local{loop};
  foundation::RecordingLog log;
  foundation::PersistentTimers timers{loop, runtime};
  test_support::ScriptedRandom random;
  photos::MemoryLibrary library{loop};
  test_support::CountingLibraries factory{library};
  imaging::WallpaperStore store{root};
  springboard::Environment env{runtime, loop,   darwin, distributed, local, log, timers,
                               random,  root,   factory, {750, 1334}, std::string(springboard::kHomeScreenBundleIdentifier)};
  ControllerOrigins origins;

  // One line per saved wallpaper: "<code> <album>#<index> <file>", with " blur <r>" when blurred.
  std::vector<std::string> saved;
  std::vector<bool> motion;

  World() {
    imaging::registerWallpaperClasses(runtime, store);
    store.onSaved([this](int code, const std::string&, const imaging::Image& image) {
      const auto& p = image.provenance;
      std::string line = std::to_string(code) + " " + p.album + "#" + std::to_string(p.index) + " " + p.asset;
      if (p.blurRadius) line += " blur " + std::to_string(*p.blurRadius);
      saved.push_back(line);
    });
    store.onMotion([this](bool on) { motion.push_back(on); });
  }

  // The saved lines since the last call, after running the loop to rest.
  std::vector<std::string> takeSaved() {
    loop.drain();
    std::vector<std::string> out;
    out.swap(saved);
    return out;
  }
};

}  // namespace tweak::testing_world
