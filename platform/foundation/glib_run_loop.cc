#include "platform/foundation/glib_run_loop.h"

#include <glib.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/foundation/file_descriptor.h"

namespace foundation {
namespace {

using std::chrono::ceil;
using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::microseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// How long the loop trusts the monotonic clock when it cannot hand the wall-clock moment to the
// kernel: a suspend or a setting of the clock is noticed within this time.
constexpr Duration kRecheck = std::chrono::seconds(5);

struct SourceDeleter {
  void operator()(GSource* s) const {
    g_source_destroy(s);
    g_source_unref(s);
  }
};
using SourcePtr = std::unique_ptr<GSource, SourceDeleter>;

struct ContextDeleter {
  void operator()(GMainContext* c) const { g_main_context_unref(c); }
};

}  // namespace

struct GlibRunLoop::Impl {
  explicit Impl(WallClock c);

  TimePoint now() const { return clock ? clock() : Clock::now(); }
  void post(Task task);
  TimerId scheduleAt(TimePoint when, Task task);
  TimerId scheduleAfter(Duration delay, Task task);
  void cancel(TimerId id);
  void runPosted();
  void onTimerSource();
  void arm();

  // A source of ours: GLib wakes it by its ready time (and the timer's by its file descriptor).
  struct LoopSource {
    GSource base;
    Impl* impl;
    void (Impl::*dispatch)();
  };
  static gboolean dispatchLoopSource(GSource* s, GSourceFunc, gpointer) noexcept;
  static GSourceFuncs loopSourceFuncs;
  SourcePtr makeSource(void (Impl::*dispatch)(), int priority);

  WallClock clock;  // empty: the system clock, waited for by the kernel
  // Declared first, released last: the sources and the descriptor are gone before the context.
  std::unique_ptr<GMainContext, ContextDeleter> context;
  FileDescriptor timerFd;
  SourcePtr queueSource;
  SourcePtr timerSource;

  std::mutex queueMutex;
  std::deque<Task> queue;  // guarded by queueMutex
  std::atomic<bool> quitRequested{false};

  // (due, id) keeps equal due moments in scheduling order.
  std::map<std::pair<TimePoint, TimerId>, Task> timers;
  std::map<TimerId, TimePoint> dueById;
  // The monotonic timers, each a GLib timeout of its own (ids shared with the wall-clock timers).
  struct Delayed {
    Impl* impl;
    TimerId id;
  };
  std::map<TimerId, std::pair<SourcePtr, Task>> delayed;
  TimerId nextId = 1;
};

GSourceFuncs GlibRunLoop::Impl::loopSourceFuncs = {nullptr, nullptr, &GlibRunLoop::Impl::dispatchLoopSource,
                                                    nullptr, nullptr, nullptr};

// noexcept: a task that throws ends the process here rather than unwinding through GLib's C frames.
gboolean GlibRunLoop::Impl::dispatchLoopSource(GSource* s, GSourceFunc, gpointer) noexcept {
  auto* source = reinterpret_cast<LoopSource*>(s);
  (source->impl->*source->dispatch)();
  return G_SOURCE_CONTINUE;
}

GlibRunLoop::Impl::Impl(WallClock c)
    : clock(std::move(c)),
      context(g_main_context_new()),
      // Only the system clock can be handed to the kernel.
      timerFd(clock ? -1 : timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
  // Posted tasks outrank timers, so the tasks a timer posts run before the next timer fires.
  queueSource = makeSource(&Impl::runPosted, G_PRIORITY_DEFAULT - 1);
  timerSource = makeSource(&Impl::onTimerSource, G_PRIORITY_DEFAULT);
  if (timerFd.get() >= 0) g_source_add_unix_fd(timerSource.get(), timerFd.get(), G_IO_IN);
}


SourcePtr GlibRunLoop::Impl::makeSource(void (Impl::*dispatch)(), int priority) {
  SourcePtr s(g_source_new(&loopSourceFuncs, sizeof(LoopSource)));
  auto* source = reinterpret_cast<LoopSource*>(s.get());
  source->impl = this;
  source->dispatch = dispatch;
  g_source_set_priority(s.get(), priority);
  g_source_set_ready_time(s.get(), -1);
  g_source_attach(s.get(), context.get());
  return s;
}

void GlibRunLoop::Impl::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.push_back(std::move(task));
  }
  // Thread-safe, and wakes the loop when it sleeps in another thread.
  g_source_set_ready_time(queueSource.get(), 0);
}

void GlibRunLoop::Impl::runPosted() {
  // Cleared before taking the batch: a post that misses this batch marks the source ready again.
  g_source_set_ready_time(queueSource.get(), -1);
  std::deque<Task> batch;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    batch.swap(queue);
  }
  for (Task& task : batch) task();
}

RunLoop::TimerId GlibRunLoop::Impl::scheduleAt(TimePoint when, Task task) {
  const TimerId id = nextId++;
  timers.emplace(std::make_pair(when, id), std::move(task));
  dueById.emplace(id, when);
  arm();
  return id;
}

RunLoop::TimerId GlibRunLoop::Impl::scheduleAfter(Duration delay, Task task) {
  const TimerId id = nextId++;
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(ceil<std::chrono::milliseconds>(delay).count(), 0, G_MAXUINT);
  SourcePtr source(g_timeout_source_new(static_cast<guint>(ms)));
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delayed*>(data);
        Impl* self = d->impl;
        auto it = self->delayed.find(d->id);
        if (it == self->delayed.end()) return G_SOURCE_REMOVE;
        // Taken out first: the task may schedule or cancel timers, and the source goes with it.
        Task run = std::move(it->second.second);
        SourcePtr done = std::move(it->second.first);
        self->delayed.erase(it);
        run();
        return G_SOURCE_REMOVE;
      },
      new Delayed{this, id}, [](gpointer data) { delete static_cast<Delayed*>(data); });
  g_source_attach(source.get(), context.get());
  delayed.emplace(id, std::make_pair(std::move(source), std::move(task)));
  return id;
}

void GlibRunLoop::Impl::cancel(TimerId id) {
  if (auto d = delayed.find(id); d != delayed.end()) {
    delayed.erase(d);  // destroys its source: the callback never runs
    return;
  }
  auto it = dueById.find(id);
  if (it == dueById.end()) return;
  timers.erase({it->second, id});
  dueById.erase(it);
  arm();
}

void GlibRunLoop::Impl::onTimerSource() {
  if (timerFd.get() >= 0) {
    // Empties the expiry count so the descriptor stops polling readable; nothing to read is fine.
    std::uint64_t expiries = 0;
    [[maybe_unused]] ssize_t n = read(timerFd.get(), &expiries, sizeof expiries);
  }
  // One timer per dispatch: what it posts runs before the next one fires.
  if (!timers.empty() && timers.begin()->first.first <= now()) {
    auto it = timers.begin();
    Task task = std::move(it->second);
    dueById.erase(it->first.second);
    timers.erase(it);
    task();
  }
  arm();
}

void GlibRunLoop::Impl::arm() {
  GSource* source = timerSource.get();
  if (timers.empty()) {
    g_source_set_ready_time(source, -1);
    if (timerFd.get() >= 0) {
      itimerspec off{};
      timerfd_settime(timerFd.get(), 0, &off, nullptr);
    }
    return;
  }
  const TimePoint due = timers.begin()->first.first;
  const TimePoint current = now();
  if (due <= current) {
    g_source_set_ready_time(source, 0);
    return;
  }
  if (timerFd.get() >= 0) {
    // An absolute wall-clock expiry: the kernel keeps it right across a suspend or a clock setting.
    const nanoseconds sinceEpoch = duration_cast<nanoseconds>(due.time_since_epoch());
    const seconds whole = floor<seconds>(sinceEpoch);
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(whole.count());
    at.it_value.tv_nsec = static_cast<long>((sinceEpoch - whole).count());
    if (timerfd_settime(timerFd.get(), TFD_TIMER_ABSTIME, &at, nullptr) == 0) {
      g_source_set_ready_time(source, -1);
      return;
    }
    // Refused (a moment the kernel cannot hold): fall back to waiting and re-checking.
  }
  const Duration wait = std::min<Duration>(due - current, kRecheck);
  g_source_set_ready_time(source, g_get_monotonic_time() + ceil<microseconds>(wait).count());
}

GlibRunLoop::GlibRunLoop() : impl_(std::make_unique<Impl>(WallClock{})) {}

GlibRunLoop::GlibRunLoop(WallClock wallClock) : impl_(std::make_unique<Impl>(std::move(wallClock))) {}

GlibRunLoop::~GlibRunLoop() = default;

TimePoint GlibRunLoop::now() const { return impl_->now(); }

void GlibRunLoop::post(Task task) { impl_->post(std::move(task)); }

RunLoop::TimerId GlibRunLoop::scheduleAt(TimePoint when, Task task) { return impl_->scheduleAt(when, std::move(task)); }

RunLoop::TimerId GlibRunLoop::scheduleAfter(Duration delay, Task task) {
  return impl_->scheduleAfter(delay, std::move(task));
}

void GlibRunLoop::cancel(TimerId id) { impl_->cancel(id); }

void GlibRunLoop::run() {
  while (!impl_->quitRequested.exchange(false)) g_main_context_iteration(impl_->context.get(), TRUE);
}

void GlibRunLoop::quit() {
  impl_->quitRequested = true;
  g_main_context_wakeup(impl_->context.get());
}

bool GlibRunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Wakes the iteration at the deadline even when nothing else happens.
  const auto wakeAfter = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, G_MAXUINT);
  SourcePtr wake(g_timeout_source_new(static_cast<guint>(wakeAfter)));
  g_source_set_callback(wake.get(), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(wake.get(), impl_->context.get());
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    g_main_context_iteration(impl_->context.get(), TRUE);
  }
  return true;
}

void GlibRunLoop::runUntilIdle() {
  while (g_main_context_iteration(impl_->context.get(), FALSE)) {
  }
}

void GlibRunLoop::reevaluateTimers() { impl_->arm(); }

GMainContext* GlibRunLoop::context() const { return impl_->context.get(); }

}  // namespace foundation
