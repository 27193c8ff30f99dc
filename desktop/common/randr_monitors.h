// The monitors of an X11 desktop as its X server's RandR lays them out (the desktops that keep no
// layout of their own on the bus: MATE, Xfce, LXQt, Budgie), and a watch that hears them change.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

#include "desktop/common/monitor_layout.h"

namespace desktop {

// RandR's monitors on $DISPLAY, the primary first, each at its place; empty when no X server answers.
MonitorLayout randrMonitors();

class RandrWatch {
 public:
  // Calls `changed` on `context` (the host's main loop) each time the screen's outputs change; none
  // when no X server answers.
  static std::unique_ptr<RandrWatch> open(GMainContext* context, std::function<void()> changed);
  ~RandrWatch();
  RandrWatch(const RandrWatch&) = delete;
  RandrWatch& operator=(const RandrWatch&) = delete;

 private:
  struct Connection;
  explicit RandrWatch(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace desktop
