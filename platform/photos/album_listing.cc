#include "platform/photos/album_listing.h"

#include <sys/stat.h>
#include <time.h>

#include <vector>

namespace photos {

struct AlbumListing::Stamp {
  std::filesystem::path folder;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};

  static Stamp of(const std::filesystem::path& folder) {
    Stamp s;
    s.folder = folder;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      s.device = st.st_dev;
      s.inode = st.st_ino;
      s.modified = st.st_mtim;
      s.changed = st.st_ctim;
    }
    return s;
  }
  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

struct AlbumListing::Kept {
  std::shared_ptr<const FolderScan> scan;
  // Taken before the folders were read: a change during the scan shows as a different stamp.
  std::vector<Stamp> stamps;
  // Whether every folder's times were older than the settle margin when stamped. A folder changed
  // within the file system's timestamp granularity of the stamp could change again without its
  // times moving, so such a listing is never trusted: the next use reads the folder again.
  bool settled = true;
};

namespace {

std::chrono::nanoseconds since(const timespec& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec); }

}  // namespace

AlbumListing::AlbumListing(std::filesystem::path folder, std::chrono::nanoseconds settle)
    : folder_(std::move(folder)), settle_(settle) {}

AlbumListing::~AlbumListing() {
  std::shared_future<std::shared_ptr<const Kept>> ahead;
  {
    std::lock_guard lock(mutex_);
    ahead = ahead_;
  }
  if (ahead.valid()) ahead.wait();
}

std::shared_ptr<const AlbumListing::Kept> AlbumListing::scanNow() const {
  auto kept = std::make_shared<Kept>();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  kept->stamps.push_back(Stamp::of(folder_));
  // Album stamps first, then the scan: whatever changes after the stamps shows at the next check.
  FolderScan scan = scanPhotosFolder(folder_);
  for (const ScannedAlbum& album : scan.albums) kept->stamps.push_back(Stamp::of(album.folder));
  for (const Stamp& stamp : kept->stamps) {
    if (since(stamp.modified) + settle_ >= since(now) || since(stamp.changed) + settle_ >= since(now)) {
      kept->settled = false;
    }
  }
  kept->scan = std::make_shared<const FolderScan>(std::move(scan));
  {
    std::lock_guard lock(mutex_);
    ++scans_;
  }
  return kept;
}

bool AlbumListing::stillValid(const Kept& kept) const {
  if (!kept.settled) return false;
  for (const Stamp& stamp : kept.stamps) {
    if (!(Stamp::of(stamp.folder) == stamp)) return false;
  }
  return true;
}

std::shared_ptr<const FolderScan> AlbumListing::current() {
  std::shared_ptr<const Kept> kept;
  std::shared_future<std::shared_ptr<const Kept>> ahead;
  unsigned long generation;
  {
    std::lock_guard lock(mutex_);
    kept = kept_;
    ahead = ahead_;
    generation = generation_;
  }
  if (!kept && ahead.valid()) kept = ahead.get();
  if (kept && stillValid(*kept)) return kept->scan;
  kept = scanNow();
  std::lock_guard lock(mutex_);
  if (generation == generation_) kept_ = kept;
  return kept->scan;
}

void AlbumListing::invalidate() {
  std::lock_guard lock(mutex_);
  kept_.reset();
  ++generation_;
}

void AlbumListing::scanAhead(Done done) {
  std::lock_guard lock(mutex_);
  if (ahead_.valid() && ahead_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  const unsigned long generation = generation_;
  ahead_ = std::async(std::launch::async, [this, generation, done = std::move(done)] {
             std::shared_ptr<const Kept> kept = scanNow();
             {
               std::lock_guard lock(mutex_);
               if (generation == generation_) kept_ = kept;
             }
             if (done) done(kept->scan);
             return kept;
           }).share();
}

bool AlbumListing::scanning() const {
  std::lock_guard lock(mutex_);
  return ahead_.valid() && ahead_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

int AlbumListing::scans() const {
  std::lock_guard lock(mutex_);
  return scans_;
}

}  // namespace photos
