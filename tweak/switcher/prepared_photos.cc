/*
 * Makes images on one worker thread and hands them back by screen. prepare fills the screen's slot
 * and queues a job with the same ticket, serve makes the image and stores it if that ticket still
 * stands, and take empties the slot. One mutex guards the slots, the queue and the flags; wake_
 * rouses the worker, finished_ those waiting for results.
 */
#include "tweak/switcher/prepared_photos.h"

#include <chrono>

namespace tweak {
namespace {
// The worker ends when nothing came for this long, and starts again with the next preparation: an
// idle host keeps no thread for it.
constexpr auto kIdleRetirement = std::chrono::seconds(20);
}  // namespace

PreparedPhotos::PreparedPhotos(Make make) : make_(std::move(make)) {}

PreparedPhotos::~PreparedPhotos() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // An image being made is not interrupted: the join waits for it, so the members the worker uses
  // outlive it.
  if (worker_.joinable()) worker_.join();
}

void PreparedPhotos::prepare(std::int32_t screenCode, PreparedKey key, std::shared_ptr<const photos::Asset> asset) {
  {
    std::lock_guard lock(mutex_);
    // Tells a replaced preparation from its successor: if job 1 is still being made when job 2
    // takes the slot, its image finds ticket 2 there and is discarded.
    const std::uint64_t ticket = ++tickets_;
    // A job still queued for this screen is not worth making any more.
    std::erase_if(jobs_, [&](const Job& job) { return job.screenCode == screenCode; });
    // Copies the key, which the next line moves away.
    slots_[screenCode] = Slot{key, ticket, false, nullptr};
    jobs_.push_back(Job{screenCode, ticket, std::move(key), std::move(asset)});
    ++started_;
    if (!workerRunning_) {
      // A retired worker has let go of the lock for good: joining it is immediate.
      if (worker_.joinable()) worker_.join();
      workerRunning_ = true;
      worker_ = std::thread([this] { serve(); });
    }
  }
  wake_.notify_all();
}

bool PreparedPhotos::holds(std::int32_t screenCode) const {
  std::lock_guard lock(mutex_);
  return slots_.contains(screenCode);
}

imaging::ImageRef PreparedPhotos::take(std::int32_t screenCode, const PreparedKey& key) {
  std::unique_lock lock(mutex_);
  auto it = slots_.find(screenCode);
  if (it == slots_.end()) return nullptr;
  if (!(it->second.key == key)) {
    slots_.erase(it);
    return nullptr;
  }
  const std::uint64_t ticket = it->second.ticket;
  // The wait lets go of the lock, so the slot may vanish or be replaced meanwhile. Both must end
  // the wait, and the slot is looked up afresh afterwards.
  finished_.wait(lock, [&] {
    auto s = slots_.find(screenCode);
    return s == slots_.end() || s->second.ticket != ticket || s->second.done;
  });
  it = slots_.find(screenCode);
  if (it == slots_.end() || it->second.ticket != ticket) return nullptr;
  imaging::ImageRef image = std::move(it->second.image);
  slots_.erase(it);
  if (image) ++used_;
  return image;
}

void PreparedPhotos::drop() {
  std::lock_guard lock(mutex_);
  jobs_.clear();
  slots_.clear();
  finished_.notify_all();
}

void PreparedPhotos::waitIdle() const {
  std::unique_lock lock(mutex_);
  // The queue alone is not enough: a job being made has already left it.
  finished_.wait(lock, [&] { return jobs_.empty() && !working_; });
}

int PreparedPhotos::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int PreparedPhotos::used() const {
  std::lock_guard lock(mutex_);
  return used_;
}

void PreparedPhotos::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The flag is cleared under the lock, so prepare either reaches a worker that will see its job
    // or starts a new one.
    if (!wake_.wait_for(lock, kIdleRetirement, [&] { return quitting_ || !jobs_.empty(); }) || quitting_) {
      workerRunning_ = false;
      return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    working_ = true;
    lock.unlock();
    imaging::ImageRef image = make_(*job.asset, job.key, job.screenCode);
    // Lets go of the asset before locking again, so that freeing it holds nobody up.
    job.asset.reset();
    lock.lock();
    working_ = false;
    auto it = slots_.find(job.screenCode);
    if (it != slots_.end() && it->second.ticket == job.ticket) {
      it->second.image = std::move(image);
      it->second.done = true;
    }
    finished_.notify_all();
  }
}

}  // namespace tweak
