// The next wallpaper of each screen, prepared ahead on a worker thread: after a pick the switcher
// knows the photo the screen's next switch takes, and has its image made (decoded, fitted, blurred)
// while nothing else happens. applyPhoto takes it only when everything the image depends on still
// matches; otherwise it does the work itself, as it would have without.
//
// The main thread asks and takes; the worker only computes, and runs only while there is work. What the worker makes waits in a locked
// slot until the main thread takes it, which waits for a preparation still under way rather than
// repeat it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/imaging/image.h"
#include "platform/photos/library.h"

namespace tweak {

// Everything the prepared image depends on.
struct PreparedKey {
  std::string contentVersion;  // the photo's content (photos::Asset::contentVersion)
  std::string fileName;
  std::string album;  // where the asset was found: the image's origin names them
  std::int64_t index = -1;
  imaging::Size screen;
  std::optional<std::int32_t> blur;  // the radius, or none for no blur
  bool operator==(const PreparedKey&) const = default;
};

class PreparedPhotos {
 public:
  // What a preparation computes: the image applyPhoto would make of the asset for the screen (null if
  // none).
  using Make =
      std::function<imaging::ImageRef(const photos::Asset& asset, const PreparedKey& key, std::int32_t screenCode)>;
  explicit PreparedPhotos(Make make);
  ~PreparedPhotos();
  PreparedPhotos(const PreparedPhotos&) = delete;
  PreparedPhotos& operator=(const PreparedPhotos&) = delete;

  // Starts preparing `asset` for `screenCode`, in place of whatever was prepared for it before.
  void prepare(std::int32_t screenCode, PreparedKey key, std::shared_ptr<const photos::Asset> asset);
  // The image prepared for `screenCode` when it was prepared for `key` (waiting for it if it is still
  // being made); none otherwise. Either way the screen's slot is emptied.
  imaging::ImageRef take(std::int32_t screenCode, const PreparedKey& key);
  // Whether anything is prepared (or being made) for `screenCode`: when not, take() would find
  // nothing, and its key need not be made.
  bool holds(std::int32_t screenCode) const;
  // Forgets everything prepared (a reload or an album change).
  void drop();

  // Returns once nothing is queued or being made (for benchmarks).
  void waitIdle() const;

  // Preparations started and those taken, for tests and benchmarks.
  int started() const;
  int used() const;

 private:
  struct Slot {
    PreparedKey key;
    std::uint64_t ticket = 0;
    bool done = false;
    imaging::ImageRef image;
  };
  struct Job {
    std::int32_t screenCode;
    std::uint64_t ticket;
    PreparedKey key;
    std::shared_ptr<const photos::Asset> asset;
  };
  void serve();

  Make make_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  mutable std::condition_variable finished_;
  std::map<std::int32_t, Slot> slots_;
  std::deque<Job> jobs_;
  std::uint64_t tickets_ = 0;
  bool quitting_ = false;
  bool working_ = false;
  int started_ = 0;
  int used_ = 0;
  bool workerRunning_ = false;
  std::thread worker_;  // started by the first preparation, ended after a while with nothing to do
};

}  // namespace tweak
