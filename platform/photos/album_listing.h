// The photos folder's listing, kept between walks: a pick in a large album neither rescans nor sorts
// the folder. Any thread.
//
// A kept listing is used while none of the folders it was read from has changed: one stat of the
// photos folder and of each album folder tells (adding, removing or renaming an entry, or changing a
// folder's permissions, changes its times). Otherwise, or once told the folder changed, the next
// use reads the folder again. A scan can run ahead on a worker thread, so the first walk after start
// (or after a change) finds it done instead of paying for it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "platform/photos/folder_scan.h"

namespace photos {

class AlbumListing {
 public:
  // A folder whose times are within `settle` of the moment it is stamped is not trusted to show its
  // next change (file system times move in coarse ticks): such a listing is read again at next use.
  static constexpr std::chrono::nanoseconds kSettle = std::chrono::seconds(2);
  explicit AlbumListing(std::filesystem::path folder, std::chrono::nanoseconds settle = kSettle);
  ~AlbumListing();
  AlbumListing(const AlbumListing&) = delete;
  AlbumListing& operator=(const AlbumListing&) = delete;

  // The listing as the folder is now. Waits for a scan running ahead rather than scanning twice.
  std::shared_ptr<const FolderScan> current();

  // The folder changed: drop the kept listing.
  void invalidate();

  // Reads the folder on a worker thread now, unless a scan is running ahead already (then `done` is
  // not called). `done`, when given, gets the listing on that worker thread.
  using Done = std::function<void(std::shared_ptr<const FolderScan>)>;
  void scanAhead(Done done = {});

  // Whether a scan is running ahead now.
  bool scanning() const;

  // Folder reads so far (for tests and benchmarks).
  int scans() const;

  struct Stamp;

 private:
  struct Kept;
  std::shared_ptr<const Kept> scanNow() const;
  bool stillValid(const Kept& kept) const;

  const std::filesystem::path folder_;
  const std::chrono::nanoseconds settle_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Kept> kept_;
  std::shared_future<std::shared_ptr<const Kept>> ahead_;
  unsigned long generation_ = 0;  // moved on by invalidate: a scan begun before it is not kept
  mutable int scans_ = 0;
};

}  // namespace photos
