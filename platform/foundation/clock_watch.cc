#include "platform/foundation/clock_watch.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>

#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/time_of_day.h"

namespace foundation {
namespace {

struct SourceDeleter {
  void operator()(GSource* s) const {
    g_source_destroy(s);
    g_source_unref(s);
  }
};

// A file monitor that is silenced and cancelled before it goes, so no event reaches a freed watch.
struct MonitorDeleter {
  void* listener;
  void operator()(GFileMonitor* m) const {
    g_signal_handlers_disconnect_by_data(m, listener);
    g_file_monitor_cancel(m);
    g_object_unref(m);
  }
};

// A wall-clock moment so far ahead that the timer never expires; it exists only to be cancelled
// by a setting of the clock.
constexpr time_t kNever = 9'000'000'000;

bool armClockSetSignal(int fd) {
  itimerspec never{};
  never.it_value.tv_sec = kNever;
  return timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

bool isZoneFileEvent(GFileMonitorEvent event) {
  switch (event) {
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:  // a write in place has finished
    case G_FILE_MONITOR_EVENT_CREATED:            // replaced by a rename, or a new link
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
    case G_FILE_MONITOR_EVENT_RENAMED:
      return true;
    default:  // CHANGED is followed by CHANGES_DONE_HINT; attributes and mounts say nothing
      return false;
  }
}

}  // namespace

struct ClockWatch::Impl : std::enable_shared_from_this<ClockWatch::Impl> {
  explicit Impl(GlibRunLoop& l) : loop(l) {}

  void watchClock();
  void watchZoneFile(const std::string& path);
  void announce(Change change);
  void clockWasSet();
  static gboolean onClockSetSignal(gint fd, GIOCondition, gpointer self) noexcept;
  static void onZoneFileEvent(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) noexcept;

  GlibRunLoop& loop;
  std::vector<Listener> listeners;
  bool clockPending = false;
  bool zonePending = false;
  FileDescriptor clockSetFd;
  std::unique_ptr<GSource, SourceDeleter> clockSetSource;  // released before the descriptor closes
  std::vector<std::unique_ptr<GFileMonitor, MonitorDeleter>> monitors;
};

void ClockWatch::Impl::watchClock() {
  FileDescriptor fd(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!fd.valid() || !armClockSetSignal(fd.get())) return;
  clockSetFd = std::move(fd);
  clockSetSource.reset(g_unix_fd_source_new(clockSetFd.get(), G_IO_IN));
  g_source_set_callback(clockSetSource.get(), G_SOURCE_FUNC(&onClockSetSignal), this, nullptr);
  g_source_attach(clockSetSource.get(), loop.context());
}

gboolean ClockWatch::Impl::onClockSetSignal(gint fd, GIOCondition, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  std::uint64_t expiries = 0;
  const bool set = read(fd, &expiries, sizeof expiries) < 0 && errno == ECANCELED;
  // A cancelled timer stays cancelled until armed again; an expired one (never, in practice) too.
  if (set || expiries > 0) armClockSetSignal(fd);
  if (set) impl->clockWasSet();
  return G_SOURCE_CONTINUE;
}

void ClockWatch::Impl::watchZoneFile(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  // The monitor delivers its events on the thread-default context of its creation.
  g_main_context_push_thread_default(loop.context());
  GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, &error);
  g_main_context_pop_thread_default(loop.context());
  g_object_unref(file);
  if (monitor == nullptr) {
    g_clear_error(&error);
    return;
  }
  g_signal_connect(monitor, "changed", G_CALLBACK(&onZoneFileEvent), this);
  monitors.emplace_back(monitor, MonitorDeleter{this});
}

void ClockWatch::Impl::onZoneFileEvent(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) noexcept {
  if (isZoneFileEvent(event)) static_cast<Impl*>(self)->announce(Change::TimeZone);
}

void ClockWatch::Impl::clockWasSet() {
  loop.reevaluateTimers();
  announce(Change::ClockSet);
}

void ClockWatch::Impl::announce(Change change) {
  bool& pending = change == Change::ClockSet ? clockPending : zonePending;
  if (pending) return;
  pending = true;
  loop.post([weak = weak_from_this(), change] {
    auto impl = weak.lock();
    if (!impl) return;
    (change == Change::ClockSet ? impl->clockPending : impl->zonePending) = false;
    // localtime_r does not look at the zone again by itself; tzset reads it afresh.
    if (change == Change::TimeZone) tzset();
    // By index: a listener may add another.
    for (std::size_t i = 0; i < impl->listeners.size(); ++i) {
      Listener listener = impl->listeners[i];
      listener(change);
    }
  });
}

ClockWatch::ClockWatch(GlibRunLoop& loop, ClockWatchOptions options) : impl_(std::make_shared<Impl>(loop)) {
  if (options.watchSystemClock) impl_->watchClock();
  for (const std::string& path : options.zoneFiles) impl_->watchZoneFile(path);
}

ClockWatch::~ClockWatch() = default;

void ClockWatch::addListener(Listener listener) { impl_->listeners.push_back(std::move(listener)); }

void ClockWatch::clockWasSet() { impl_->clockWasSet(); }

bool ClockWatch::watchingSystemClock() const { return impl_->clockSetFd.valid(); }

std::size_t ClockWatch::zoneFilesWatched() const { return impl_->monitors.size(); }

BoundarySchedule::BoundarySchedule(RunLoop& loop, PeriodOf periodOf, NextBoundary nextBoundary, RunLoop::Task task)
    : loop_(loop),
      periodOf_(std::move(periodOf)),
      nextBoundary_(std::move(nextBoundary)),
      task_(std::move(task)),
      period_(periodOf_(loop.now())) {
  arm();
}

BoundarySchedule::~BoundarySchedule() {
  if (timer_) loop_.cancel(*timer_);
}

void BoundarySchedule::realign() {
  if (timer_) loop_.cancel(*timer_);
  boundary();
}

void BoundarySchedule::boundary() {
  timer_.reset();
  const std::int64_t period = periodOf_(loop_.now());
  arm();
  // Last, so that the task may destroy the schedule.
  if (period != period_) {
    period_ = period;
    task_();
  }
}

void BoundarySchedule::arm() {
  const TimePoint now = loop_.now();
  TimePoint at = nextBoundary_(now);
  // A boundary that is not ahead (a calendar that failed to compute one) must not spin the loop.
  if (at <= now) at = now + std::chrono::minutes(1);
  timer_ = loop_.scheduleAt(at, [this] { boundary(); });
}

std::unique_ptr<BoundarySchedule> scheduleEveryMinuteBoundary(RunLoop& loop, RunLoop::Task task) {
  using std::chrono::floor;
  using std::chrono::minutes;
  return std::make_unique<BoundarySchedule>(
      loop, [](TimePoint t) -> std::int64_t { return floor<minutes>(t).time_since_epoch().count(); },
      [](TimePoint t) { return floor<minutes>(t) + minutes(1); }, std::move(task));
}

std::unique_ptr<BoundarySchedule> scheduleEveryLocalMidnight(RunLoop& loop, RunLoop::Task task) {
  return std::make_unique<BoundarySchedule>(
      loop, [](TimePoint t) -> std::int64_t { return localDay(t); }, [](TimePoint t) { return nextLocalMidnight(t); },
      std::move(task));
}

}  // namespace foundation
