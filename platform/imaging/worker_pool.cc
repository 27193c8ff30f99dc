#include "platform/imaging/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/imaging/imaging_setup.h"

namespace imaging {
namespace {

// The default's ceiling: the pieces are memory-bound beyond it.
constexpr int kDefaultMaxThreads = 8;
// A worker with nothing to do for this long ends: a host that switches once an hour keeps no
// threads in between, one that switches every second keeps the same ones.
constexpr auto kIdleRetirement = std::chrono::seconds(20);

// Workers start when a job first asks for them, never more than the job asks for, and end when idle.
class WorkerPool {
 public:
  explicit WorkerPool(int maxWorkers) : maxWorkers_(maxWorkers) {}

  // One job at a time; false when another caller holds the pool.
  bool run(int count, int helpers, const std::function<void(int)>& body) {
    std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    helpers = std::min(helpers, maxWorkers_);
    {
      std::lock_guard lock(mutex_);
      body_ = &body;
      count_ = count;
      next_.store(0);
      seats_ = helpers;
      done_ = 0;
      ++generation_;
      // Detached: a worker holds nothing but the pool, which is never destroyed.
      for (; workers_ < helpers; ++workers_) std::thread([this, g = generation_ - 1] { serve(g); }).detach();
    }
    wake_.notify_all();
    const int mine = work();
    std::unique_lock lock(mutex_);
    done_ += mine;
    finished_.wait(lock, [&] { return done_ == count_; });
    body_ = nullptr;
    seats_ = 0;
    return true;
  }

 private:
  // Takes pieces until none is left; how many it ran.
  int work() {
    int ran = 0;
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
      (*body_.load())(i);
      ++ran;
    }
    return ran;
  }

  // `seen`: the job before the one it was started for.
  void serve(unsigned long seen) {
    std::unique_lock lock(mutex_);
    for (;;) {
      const bool woken = wake_.wait_for(lock, kIdleRetirement, [&] { return generation_ != seen && seats_ > 0; });
      if (!woken) {
        --workers_;
        return;
      }
      seen = generation_;
      --seats_;
      lock.unlock();
      const int ran = work();
      lock.lock();
      done_ += ran;
      if (done_ == count_) finished_.notify_all();
    }
  }

  const int maxWorkers_;
  std::mutex busy_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  // Atomic: a worker that woke late may look at them while the next job is being set up.
  std::atomic<const std::function<void(int)>*> body_{nullptr};
  std::atomic<int> count_{0};
  std::atomic<int> next_{0};
  int seats_ = 0;
  int done_ = 0;
  int workers_ = 0;
  unsigned long generation_ = 0;
};

WorkerPool& pool() {
  // Never destroyed: a worker must not outlive it while static destructors run.
  static WorkerPool* shared =
      new WorkerPool(std::max(defaultImageThreads(), static_cast<int>(std::thread::hardware_concurrency())) - 1);
  return *shared;
}

}  // namespace

int defaultImageThreads() {
  static const int threads = [] {
    if (const int n = detail::configuredThreads(); n > 0) return n;
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(hw), 1, kDefaultMaxThreads);
  }();
  return threads;
}

void parallelFor(int count, int threads, const std::function<void(int)>& body) {
  if (count <= 0) return;
  threads = std::min(threads, count);
  if (threads > 1 && pool().run(count, threads - 1, body)) return;
  for (int i = 0; i < count; ++i) body(i);
}

}  // namespace imaging
