/*
 * Attaches a GLib signal source to the loop's context and forwards each dispatch to the stored
 * callback.
 */
#include "platform/foundation/signal_watch.h"

#include <glib-unix.h>
#include <glib.h>

#include <utility>

namespace foundation {

SignalWatch::SignalWatch(GlibRunLoop& loop, int signal, std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)), source_(g_unix_signal_source_new(signal)) {
  g_source_set_callback(
      source_,
      [](gpointer self) -> gboolean {
        static_cast<SignalWatch*>(self)->onSignal_();
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
  g_source_attach(source_, loop.context());
}

SignalWatch::~SignalWatch() {
  // Destroying detaches the source, so its raw `this` is not used again; the unref drops the
  // constructor's own reference.
  g_source_destroy(source_);
  g_source_unref(source_);
}

}  // namespace foundation
