// A POSIX signal delivered as a callback on the GLib loop, where it runs between other work, never
// inside it. While watched, the signal no longer ends the process by itself.
//
// Main thread only.
#pragma once

#include <functional>

#include "platform/foundation/glib_run_loop.h"

namespace hosts::springboard_host {

class SignalWatch {
 public:
  // `signal` is SIGINT, SIGTERM or SIGHUP (what GLib can watch). The loop must outlive the watch.
  SignalWatch(foundation::GlibRunLoop& loop, int signal, std::function<void()> onSignal);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  std::function<void()> onSignal_;
  unsigned source_ = 0;
  void* sourceObject_ = nullptr;
};

}  // namespace hosts::springboard_host
