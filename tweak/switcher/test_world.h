// For the tests of this folder: a home-screen process in miniature. A virtual run loop, an in-memory
// photo library, the wallpaper classes over a fresh device root, a scripted random source, and a
// record of every wallpaper saved, motion setting and log line.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/persistent_timer.h"
#include "platform/foundation/random.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/make.h"
#include "platform/imaging/test_folder.h"
#include "platform/imaging/wallpaper_controller.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/photos/memory_library.h"
#include "platform/springboard/environment.h"
#include "tweak/runtime/snapshots.h"
#include "tweak/switcher/switcher.h"

namespace tweak::testing_world {

// Hands out the values it was given (reduced below the bound), then 0; remembers every bound asked.
class ScriptedRandom final : public foundation::RandomSource {
 public:
  std::uint32_t uniform(std::uint32_t bound) override {
    bounds.push_back(bound);
    std::uint32_t v = 0;
    if (!values.empty()) {
      v = values.front();
      values.pop_front();
    }
    return bound == 0 ? 0 : v % bound;
  }
  std::deque<std::uint32_t> values;
  std::vector<std::uint32_t> bounds;
};

// Counts the photo library handles made.
class CountingFactory final : public photos::LibraryFactory {
 public:
  explicit CountingFactory(photos::LibraryFactory& target) : target_(target) {}
  std::unique_ptr<photos::Library> makeLibrary() override {
    ++made;
    return target_.makeLibrary();
  }
  int made = 0;

 private:
  photos::LibraryFactory& target_;
};

// A small photo named `name`, `seed` varying its pixels.
inline photos::MemoryLibrary::Photo photo(const std::string& name, std::uint32_t seed = 0) {
  return {name, imaging::patternImage({24, 16}, seed)};
}

struct World {
  imaging::TestFolder folder;
  foundation::DeviceRoot root{folder.path()};
  foundation::VirtualRunLoop loop{foundation::TimePoint{}};
  objc::Runtime runtime;
  foundation::DarwinNotifyCenter darwin{loop};
  foundation::NotificationCenter distributed{loop};
  foundation::NotificationCenter local{loop};
  foundation::RecordingLog log;
  foundation::PersistentTimers timers{loop, runtime};
  ScriptedRandom random;
  photos::MemoryLibrary library{loop};
  CountingFactory factory{library};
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
