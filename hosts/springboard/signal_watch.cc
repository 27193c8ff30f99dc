/*
 * Attaches a GLib signal source that calls the stored callback at each dispatch until the watch is
 * destroyed. The source holds a plain pointer to the watch, so the destructor detaches it before
 * the callback goes.
 */
#include "hosts/springboard/signal_watch.h"

#include <glib-unix.h>
#include <glib.h>

namespace hosts::springboard_host {

SignalWatch::SignalWatch(foundation::GlibRunLoop& loop, int signal, std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
  GSource* source = g_unix_signal_source_new(signal);
  g_source_set_callback(
      source,
      [](gpointer self) -> gboolean {
        static_cast<SignalWatch*>(self)->onSignal_();
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
  source_ = g_source_attach(source, loop.context());
  sourceObject_ = source;
}

SignalWatch::~SignalWatch() {
  auto* source = static_cast<GSource*>(sourceObject_);
  g_source_destroy(source);
  g_source_unref(source);
}

}  // namespace hosts::springboard_host
