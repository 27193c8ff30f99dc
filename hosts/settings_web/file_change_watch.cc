/*
 * Turns the signals of a GIO monitor into delayed calls of one callback. The first event arms a
 * timer on the given context, and events that come while it is pending are dropped. Monitor and
 * timer both hold a bare `this`, so the destructor detaches both.
 */
#include "hosts/settings_web/file_change_watch.h"

#include <gio/gio.h>

namespace hosts::web {
namespace {

// A writer replaces the file through a temporary and a rename: the events of one write arrive
// within a few milliseconds.
constexpr guint kBurstMs = 40;

}  // namespace

FileChangeWatch::FileChangeWatch(GMainContext* context, const std::filesystem::path& file, std::function<void()> changed)
    : context_(context), changed_(std::move(changed)) {
  // GIO delivers a monitor's signals in the context that is thread-default when it is made.
  g_main_context_push_thread_default(context_);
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
  g_main_context_pop_thread_default(context_);
}

FileChangeWatch::~FileChangeWatch() {
  if (pending_) {
    g_source_destroy(pending_);
    g_source_unref(pending_);
  }
  if (monitor_) {
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_file_monitor_cancel(monitor_);
    g_object_unref(monitor_);
  }
}

void FileChangeWatch::heard() {
  // The first event fixes the deadline: events at 0, 5 and 30 ms give one call at about 40 ms.
  if (pending_) return;
  pending_ = g_timeout_source_new(kBurstMs);
  g_source_set_callback(pending_, +[](gpointer self) -> gboolean {
    auto* watch = static_cast<FileChangeWatch*>(self);
    g_source_unref(watch->pending_);
    // Cleared before the callback, so an event heard from then on arms a new timer.
    watch->pending_ = nullptr;
    watch->changed_();
    return G_SOURCE_REMOVE;
  }, this, nullptr);
  g_source_attach(pending_, context_);
}

}  // namespace hosts::web
