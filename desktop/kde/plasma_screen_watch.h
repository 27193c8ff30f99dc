// Plasma's screens followed: neither the shell nor KWin signals a screen turned, added, removed or
// scaled on the session bus (KScreen's backend lives only while a client holds it), so the shell's
// screens, and KWin's scales, are asked every second, without waiting, on the host's loop, and the
// layout they make (as plasmaMonitors reads it) is handed on. A shell that does not answer hands
// nothing on.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

#include "desktop/common/gio_ref.h"
#include "desktop/common/monitor_layout.h"

namespace desktop {

class PlasmaScreenWatch {
 public:
  static constexpr guint kIntervalMs = 1000;
  // `seen` runs on `context` with each layout read.
  PlasmaScreenWatch(GDBusConnection* session, GMainContext* context, std::function<void(const MonitorLayout&)> seen);
  ~PlasmaScreenWatch();
  PlasmaScreenWatch(const PlasmaScreenWatch&) = delete;
  PlasmaScreenWatch& operator=(const PlasmaScreenWatch&) = delete;

 private:
  struct Ask;
  void ask();

  GRef<GDBusConnection> session_;
  GMainContext* context_;
  std::function<void(const MonitorLayout&)> seen_;
  GSource* timer_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  bool asking_ = false;  // one ask at a time: a slow shell is not asked again meanwhile
};

}  // namespace desktop
