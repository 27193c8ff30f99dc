// For tests: a home-screen process on the virtual clock with an in-memory photo library and a fresh
// device root, the tweak made and loaded in it without dlopen, and a record of every wallpaper saved.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/plist.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/make.h"
#include "platform/photos/memory_library.h"
#include "platform/springboard/home_screen_process.h"
#include "preferences_file/keys.h"
#include "testing/counting_libraries.h"
#include "testing/temporary_folder.h"
#include "tweak/runtime/tweak.h"

namespace tweak::testing {

struct SavedWallpaper {
  int screen;
  std::string album;
  std::int64_t index;
  bool blurred;
  std::string at;  // local time of the save
  bool operator==(const SavedWallpaper&) const = default;
  friend void PrintTo(const SavedWallpaper& s, std::ostream* os) {
    *os << "{screen " << s.screen << ", " << s.album << " #" << s.index << (s.blurred ? ", blurred" : "") << ", at "
        << s.at << "}";
  }
};

class TestHomeScreen {
 public:
  explicit TestHomeScreen(const char* clock = "2026-01-05T08:00:00", springboard::HomeScreenOptions options = {})
      : loop(*foundation::parseLocalTimestamp(clock)), memory(loop), libraries(memory) {
    options.root = folder.path();
    options.seed = options.seed ? options.seed : 7;
    process = std::make_unique<springboard::HomeScreenProcess>(options, loop, log, libraries);
    process->wallpapers().onSaved([this](int screen, const std::string&, const imaging::Image& image) {
      saved.push_back({screen, image.provenance.album, image.provenance.index, image.provenance.blurRadius.has_value(),
                       foundation::localTimestamp(loop.now())});
    });
  }

  // An album of `count` small photos named 0.jpg, 1.jpg, ...
  void album(const std::string& name, int count) {
    std::vector<photos::MemoryLibrary::Photo> photos;
    for (int i = 0; i < count; ++i) {
      photos.push_back({std::to_string(i) + ".jpg", imaging::solidImage({4, 4}, static_cast<std::uint8_t>(i * 40), 0, 0)});
    }
    memory.addGroup(name, std::move(photos));
  }

  // Makes the tweak and runs its load, as the substrate does.
  Tweak& load() {
    tweak = std::make_unique<Tweak>(process->environment());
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

  test_support::TemporaryFolder folder;
  foundation::VirtualRunLoop loop;
  foundation::RecordingLog log;
  photos::MemoryLibrary memory;
  test_support::CountingLibraries libraries;
  std::unique_ptr<springboard::HomeScreenProcess> process;
  std::unique_ptr<Tweak> tweak;
  std::vector<SavedWallpaper> saved;
};

}  // namespace tweak::testing
