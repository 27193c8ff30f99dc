// For the tweak's tests: a home-screen process on the virtual clock with an in-memory photo library
// and a fresh device root, an environment over it whose random source is scripted, the tweak made
// and loaded in it without dlopen, and a record of every wallpaper saved and every motion setting.
// A test may also make switchers of its own over `env`.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/plist.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/image_origins.h"
#include "platform/imaging/wallpaper_controller.h"
#include "platform/imaging/make.h"
#include "platform/photos/memory_library.h"
#include "platform/springboard/home_screen_process.h"
#include "preferences_file/keys.h"
#include "testing/counting_libraries.h"
#include "testing/scripted_random.h"
#include "testing/temporary_folder.h"
#include "tweak/runtime/tweak.h"
#include "tweak/switcher/motion.h"

namespace test_support {

struct SavedWallpaper {
  int screen;
  std::string album;
  std::int64_t index;
  std::string asset;
  std::optional<int> blurRadius;
  std::string at;  // local time of the save

  // "<screen> <album>#<index> <asset>", with " blur <radius>" when blurred.
  std::string line() const {
    std::string out = std::to_string(screen) + " " + album + "#" + std::to_string(index) + " " + asset;
    if (blurRadius) out += " blur " + std::to_string(*blurRadius);
    return out;
  }
  friend void PrintTo(const SavedWallpaper& s, std::ostream* os) { *os << "{" << s.line() << ", at " << s.at << "}"; }
};

// A small photo named `name`, `seed` varying its pixels.
inline photos::MemoryLibrary::Photo photo(const std::string& name, std::uint32_t seed = 0) {
  return {name, imaging::patternImage({24, 16}, seed)};
}

// Runs a probe just before each library handle is made, handing it out from another factory.
class ProbedLibraries final : public photos::LibraryFactory {
 public:
  explicit ProbedLibraries(photos::LibraryFactory& inner) : inner_(inner) {}
  std::unique_ptr<photos::Library> makeLibrary() override {
    if (probe) probe();
    return inner_.makeLibrary();
  }
  std::function<void()> probe;

 private:
  photos::LibraryFactory& inner_;
};

class TweakHomeScreen {
 public:
  explicit TweakHomeScreen(const char* clock = "2026-01-05T08:00:00", springboard::HomeScreenOptions options = {})
      : loop(*foundation::parseLocalTimestamp(clock)),
        library(loop),
        probed(library),
        libraries(probed),
        process(std::make_unique<springboard::HomeScreenProcess>(onThisRoot(options), loop, log, libraries)),
        env(withRandom(process->environment(), random)),
        runtime(process->runtime()),
        store(process->wallpapers()),
        root(process->root()) {
    store.onSaved([this](int screen, const std::string&, const imaging::Image& image) {
      const imaging::ImageOrigin p = imaging::originOf(image);
      saved.push_back({screen, p.album, p.index, p.asset, p.blurRadius, foundation::localTimestamp(loop.now())});
    });
    store.onMotion([this](bool on) { motion.push_back(on); });
    watchControllers();
  }

  // Wallpaper controllers initialised with an image and not released since, seen through the runtime
  // as a debugger would see them.
  int liveControllers() const { return static_cast<int>(initialised_.size()); }

  // An album of `count` small photos named 0.jpg, 1.jpg, ...
  void album(const std::string& name, int count) {
    std::vector<photos::MemoryLibrary::Photo> photos;
    for (int i = 0; i < count; ++i) {
      photos.push_back({std::to_string(i) + ".jpg", imaging::solidImage({4, 4}, static_cast<std::uint8_t>(i * 40), 0, 0)});
    }
    library.addGroup(name, std::move(photos));
  }

  // Makes the tweak and runs its load, as the substrate does.
  tweak::Tweak& load() {
    tweak = std::make_unique<tweak::Tweak>(env);
    tweak->load();
    loop.drain();
    return *tweak;
  }

  std::filesystem::path preferencesFile() const { return folder.path() / std::string(preferences_file::kPath).substr(1); }
  void write(std::string_view key, foundation::plist::Value value) {
    foundation::plist::mergeAndWrite(preferencesFile(), key, std::move(value));
  }
  std::optional<foundation::plist::Dictionary> file() const {
    return foundation::plist::readDictionaryFile(preferencesFile());
  }
  // Writes the key and posts the notification a settings page would, then lets it be delivered.
  void setLumiroll(std::string_view key, foundation::plist::Value value) {
    write(key, std::move(value));
    postAndDrain(std::string(preferences_file::kReloadLumirollNotification));
  }
  void setTempovue(std::string_view key, foundation::plist::Value value) {
    write(key, std::move(value));
    postAndDrain(std::string(preferences_file::kReloadTempovueNotification));
  }
  void postAndDrain(const std::string& name) {
    process->darwin().post(name);
    loop.drain();
  }

  void launch() {
    process->launch();
    loop.drain();
  }
  void lock() {
    process->lock();
    loop.drain();
  }
  void unlock() {
    process->unlock();
    loop.drain();
  }
  void advance(foundation::Duration d) { loop.advance(d); }
  std::string now() const { return foundation::localTimestamp(loop.now()); }

  std::vector<int> savedScreens() const {
    std::vector<int> screens;
    for (const auto& s : saved) screens.push_back(s.screen);
    return screens;
  }
  // The saved wallpapers' lines since the last call, after running the loop to rest.
  std::vector<std::string> takeSaved() {
    loop.drain();
    std::vector<std::string> lines;
    for (const SavedWallpaper& s : saved) lines.push_back(s.line());
    saved.clear();
    return lines;
  }

  TemporaryFolder folder;
  foundation::VirtualRunLoop loop;
  foundation::RecordingLog log;
  ScriptedRandom random;
  photos::MemoryLibrary library;
  ProbedLibraries probed;
  CountingLibraries libraries;
  std::unique_ptr<springboard::HomeScreenProcess> process;
  // The process's services with the scripted random source.
  springboard::Environment env;
  objc::Runtime& runtime;
  imaging::WallpaperStore& store;
  const foundation::DeviceRoot& root;
  // For switchers a test makes itself; the tweak has its own.
  tweak::ControllerOrigins origins;
  std::unique_ptr<tweak::Tweak> tweak;
  std::vector<SavedWallpaper> saved;
  std::vector<bool> motion;

 private:
  void watchControllers() {
    objc::Class* controllers = runtime.objc_getClass(imaging::kWallpaperControllerClass);
    runtime.MSHookMessageEx(controllers, "initWithUIImage:",
                            objc::Imp([this](objc::Object& self, const objc::Args& args) {
                              std::any made = initSlot_(self, args);
                              auto c = objc::as<std::shared_ptr<objc::Object>>(made);
                              if (c && *c) initialised_.insert(c->get());
                              return made;
                            }),
                            &initSlot_);
    runtime.MSHookMessageEx(controllers, "release", objc::Imp([this](objc::Object& self, const objc::Args& args) {
                              initialised_.erase(&self);
                              return releaseSlot_(self, args);
                            }),
                            &releaseSlot_);
  }
  objc::Imp initSlot_, releaseSlot_;
  std::set<objc::Object*> initialised_;

  springboard::HomeScreenOptions onThisRoot(springboard::HomeScreenOptions options) const {
    options.root = folder.path();
    options.seed = options.seed ? options.seed : 7;
    return options;
  }
  static springboard::Environment withRandom(const springboard::Environment& e, foundation::RandomSource& random) {
    return {e.runtime, e.mainLoop, e.darwin, e.distributed, e.local,  e.log,
            e.timers,  random,     e.root,   e.photoLibraries, e.screen, e.bundleIdentifier, e.wallpaperWriteAhead};
  }
};

}  // namespace test_support
