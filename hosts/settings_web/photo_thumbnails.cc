#include "hosts/settings_web/photo_thumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "platform/foundation/file_descriptor.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"

namespace hosts::web {
namespace {

using Identity = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>;

Identity identityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The identity of a regular file, the link itself never followed; none when there is no such file.
std::optional<Identity> identityOf(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return identityOf(st);
}

// The decoder's reason without the file's path in front: the page names the photo already.
std::string reasonOf(const std::filesystem::path& file, const std::string& error) {
  const std::string prefix = file.string() + ": ";
  return "this photo cannot be shown: " + (error.starts_with(prefix) ? error.substr(prefix.size()) : error);
}

// The thumbnail of the file as it is now, and the identity of what was read: the file opened once,
// never through a link, and decoded from that descriptor, so a file swapped meanwhile is not read.
PhotoThumbnails::Made make(const std::filesystem::path& file, std::optional<Identity>& read) {
  const foundation::FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (opened.get() < 0 || ::fstat(opened.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {404, "the library has no such photo", nullptr};
  read = identityOf(st);
  const std::filesystem::path source = "/proc/self/fd/" + std::to_string(opened.get());
  imaging::DecodeResult decoded = imaging::decodeFullScreen(source, {PhotoThumbnails::kEdge, PhotoThumbnails::kEdge});
  if (!decoded.image) return {415, reasonOf(source, decoded.error), nullptr};
  auto jpeg = imaging::encodeImage(*decoded.image, imaging::ImageFormat::Jpeg, {.quality = PhotoThumbnails::kQuality});
  if (!jpeg) return {415, "this photo cannot be shown: its small copy could not be encoded", nullptr};
  return {200, {}, std::make_shared<const std::string>(jpeg->begin(), jpeg->end())};
}

}  // namespace

PhotoThumbnails::PhotoThumbnails(foundation::RunLoop& loop) : loop_(loop) {}

PhotoThumbnails::~PhotoThumbnails() {
  *alive_ = nullptr;
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Every request is answered, so none waits on for good.
  for (auto& [key, dones] : std::exchange(waiters_, {})) {
    for (auto& done : dones) done({503, "the Settings app is closing", nullptr});
  }
}

std::size_t PhotoThumbnails::decoded() const {
  std::lock_guard lock(mutex_);
  return decoded_;
}

void PhotoThumbnails::thumbnail(const std::filesystem::path& file, Done done) {
  const auto key = identityOf(file);
  if (!key) return done({404, "the library has no such photo", nullptr});
  if (auto at = byKey_.find(*key); at != byKey_.end()) {
    kept_.splice(kept_.begin(), kept_, at->second);
    return done(at->second->made);
  }
  if (auto waiting = waiters_.find(*key); waiting != waiters_.end()) {
    waiting->second.push_back(std::move(done));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (jobs_.size() >= kWaiting) {
      // Answered outside the lock: `done` may ask again.
    } else {
      jobs_.push_back(Job{*key, file});
      waiters_[*key].push_back(std::move(done));
      if (!workerRunning_) {
        // A retired worker has let go of the lock for good: joining it is immediate.
        if (worker_.joinable()) worker_.join();
        workerRunning_ = true;
        worker_ = std::thread([this] { serve(); });
      }
      wake_.notify_all();
      return;
    }
  }
  done({503, "too many photos are being made small at once: try again shortly", nullptr});
}

// The worker runs while there are photos to make, and ends when there are none.
void PhotoThumbnails::serve() {
  std::unique_lock lock(mutex_);
  while (!quitting_ && !jobs_.empty()) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    std::optional<Identity> read;
    Made made = make(job.file, read);
    // A file changed since it was asked for is answered as it is now, but not kept under the identity
    // it had, nor while it changes still.
    const bool keep = read == std::optional(job.key) && identityOf(job.file) == read;
    lock.lock();
    ++decoded_;
    if (quitting_) break;
    const std::weak_ptr<PhotoThumbnails*> alive = alive_;
    loop_.post([alive, key = job.key, made = std::move(made), keep]() mutable {
      if (const auto self = alive.lock(); self && *self) (*self)->finished(key, std::move(made), keep);
    });
  }
  workerRunning_ = false;
}

void PhotoThumbnails::finished(const Key& key, Made made, bool keep) {
  auto waiting = waiters_.find(key);
  std::vector<Done> dones;
  if (waiting != waiters_.end()) {
    dones = std::move(waiting->second);
    waiters_.erase(waiting);
  }
  if (keep && made.status != 404) {
    const std::size_t bytes = made.jpeg ? made.jpeg->size() : made.reason.size();
    kept_.push_front(Entry{key, made});
    byKey_[key] = kept_.begin();
    keptBytes_ += bytes;
    while (kept_.size() > 1 && (kept_.size() > kKept || keptBytes_ > kKeptBytes)) {
      const Entry& last = kept_.back();
      keptBytes_ -= last.made.jpeg ? last.made.jpeg->size() : last.made.reason.size();
      byKey_.erase(last.key);
      kept_.pop_back();
    }
  }
  for (auto& done : dones) done(made);
}

}  // namespace hosts::web
