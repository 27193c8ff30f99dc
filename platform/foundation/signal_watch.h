// A POSIX signal delivered as a callback on the GLib loop, where it runs between other work, never
// inside it. While watched, the signal no longer ends the process by itself; a signal that arrives
// before the loop runs is delivered once it does. Two watches of one signal both hear it: a process
// arms one per signal.
//
// Main thread only.
#pragma once

#include <functional>

#include "platform/foundation/glib_run_loop.h"

// GLib's own declaration, repeated so that this header needs no GLib include.
typedef struct _GSource GSource;

namespace foundation {

class SignalWatch {
 public:
  // `signal` is SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2 or SIGWINCH (what GLib can watch). The loop
  // must outlive the watch; `onSignal` never runs after the watch is gone.
  SignalWatch(GlibRunLoop& loop, int signal, std::function<void()> onSignal);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  std::function<void()> onSignal_;
  GSource* source_;
};

}  // namespace foundation
