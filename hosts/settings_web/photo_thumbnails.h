// Small pictures of the library's photos for the pages (an album's first photo beside its name, the
// photo a screen takes next): the photo decoded straight to a small size, which a JPEG's DCT scaling
// makes cheap even for a camera's 40 MB photo, and encoded as a small JPEG. Made on a worker thread,
// so the pages' other requests are answered meanwhile; the last ones made are kept by the file's
// identity (device, inode, size, modification time), so a redraw costs nothing and a changed photo
// is made again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace hosts::web {

class PhotoThumbnails {
 public:
  // The longest side, in pixels: sharp in the pages' 40-pixel boxes at 2x and at 200% zoom.
  static constexpr int kEdge = 256;
  static constexpr int kQuality = 80;
  // What is kept: thumbnails (and refusals) at most, and their bytes at most.
  static constexpr std::size_t kKept = 256;
  static constexpr std::size_t kKeptBytes = 8 * 1024 * 1024;
  // Photos waiting to be made at most; more are refused (503) until the worker catches up.
  static constexpr std::size_t kWaiting = 64;

  struct Made {
    // 200; 404 when there is no such file; 415 when it is no photo the decoder reads; 503 when too
    // many are waiting.
    int status = 200;
    std::string reason;
    std::shared_ptr<const std::string> jpeg;  // with 200
  };
  using Done = std::function<void(const Made&)>;

  explicit PhotoThumbnails(foundation::RunLoop& loop);
  // Waits for the photo being made; those still waiting are answered 503.
  ~PhotoThumbnails();
  PhotoThumbnails(const PhotoThumbnails&) = delete;
  PhotoThumbnails& operator=(const PhotoThumbnails&) = delete;

  // The thumbnail of the regular file `file` (a link is not followed), on the loop's thread: `done`
  // runs there, at once when it is kept, otherwise once it is made. Requests for a photo already
  // waiting share its making.
  void thumbnail(const std::filesystem::path& file, Done done);

  // Photos decoded so far (kept ones are not decoded again), and thumbnails kept.
  std::size_t decoded() const;
  std::size_t kept() const { return kept_.size(); }

 private:
  // The file's identity: device, inode, size and modification time in nanoseconds.
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>;
  struct Job {
    Key key;
    std::filesystem::path file;
  };
  struct Entry {
    Key key;
    Made made;
  };

  void serve();
  // On the loop's thread: keep what was made (when the file did not change meanwhile), answer its waiters.
  void finished(const Key& key, Made made, bool keep);

  foundation::RunLoop& loop_;
  // Loop-thread state.
  std::list<Entry> kept_;  // most recently used first
  std::map<Key, std::list<Entry>::iterator> byKey_;
  std::size_t keptBytes_ = 0;
  std::map<Key, std::vector<Done>> waiters_;
  // Tasks posted by the worker reach nothing once this is gone.
  std::shared_ptr<PhotoThumbnails*> alive_ = std::make_shared<PhotoThumbnails*>(this);

  // Shared with the worker.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool workerRunning_ = false;
  bool quitting_ = false;
  std::size_t decoded_ = 0;
  std::thread worker_;
};

}  // namespace hosts::web
