/*
 * Turns the file monitor's signals into one delayed callback per burst. The monitor calls heard(),
 * which starts a timer on the loop unless one is pending, and the timer runs the callback.
 */
#include "hosts/settings_web/file_change_watch.h"

#include <gio/gio.h>

#include <chrono>

namespace hosts::web {
namespace {

// A writer replaces the file through a temporary and a rename: the events of one write arrive
// within a few milliseconds.
constexpr std::chrono::milliseconds kBurst{40};

}  // namespace

FileChangeWatch::FileChangeWatch(foundation::GlibRunLoop& loop, const std::filesystem::path& file,
                                 std::function<void()> changed)
    : loop_(loop), changed_(std::move(changed)) {
  // GIO delivers a monitor's signals to the context that is the thread's default when it is
  // created, so the push must come first.
  g_main_context_push_thread_default(loop_.context());
  GFile* f = g_file_new_for_path(file.c_str());
  monitor_ = g_file_monitor_file(f, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(f);
  if (monitor_) {
    g_signal_connect(monitor_, "changed",
                     G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer self) {
                       static_cast<FileChangeWatch*>(self)->heard();
                     }),
                     this);
  }
  g_main_context_pop_thread_default(loop_.context());
}

FileChangeWatch::~FileChangeWatch() {
  // The timer and the signal handler both hold this object's pointer, so both must go before it
  // does.
  if (pending_) loop_.cancel(pending_);
  if (monitor_) {
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_file_monitor_cancel(monitor_);
    g_object_unref(monitor_);
  }
}

void FileChangeWatch::heard() {
  // The delay counts from the first event: events at 0, 5 and 30 ms give one call at about 40 ms.
  if (pending_) return;
  pending_ = loop_.scheduleAfter(kBurst, [this] {
    // Cleared first, so that a change heard during the callback starts a new burst.
    pending_ = 0;
    changed_();
  });
}

}  // namespace hosts::web
