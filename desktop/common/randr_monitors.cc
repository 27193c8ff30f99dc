/*
 * Reads the monitor layout from the X server, either once over a short-lived connection or through
 * a watch that keeps its own connection open on a GLib main context. Both open the display the
 * same way, with a flag that Xlib sets when the connection is lost. That flag is checked after
 * Xlib calls, and a display marked dead is let go without being closed.
 */
#include "desktop/common/randr_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <glib-unix.h>

#include <algorithm>

namespace desktop {
namespace {

struct DisplayClose {
  void operator()(Display* d) const {
    if (d) XCloseDisplay(d);
  }
};
using DisplayRef = std::unique_ptr<Display, DisplayClose>;

// Xlib ends the process when its server goes away, unless told otherwise: the host outlives its
// X server, which only ends the monitors' answers.
void survive(Display*, void* dead) {
  if (dead) *static_cast<bool*>(dead) = true;
}

// Xlib keeps the pointer `dead`, so the flag must live as long as the display is in use.
DisplayRef openDisplay(bool* dead) {
  DisplayRef display(XOpenDisplay(nullptr));
  if (display) XSetIOErrorExitHandler(display.get(), survive, dead);
  return display;
}

MonitorLayout monitorsOf(Display* display) {
  int event = 0, error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return {};
  int count = 0;
  // True asks for active monitors only.
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  MonitorLayout layout;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    char* name = XGetAtomName(display, m.name);
    if (m.width > 0 && m.height > 0) layout.push_back({name ? name : "", m.x, m.y, {m.width, m.height}, m.primary != 0});
    if (name) XFree(name);
  }
  if (monitors) XRRFreeMonitors(monitors);
  // Without a primary output set, the first is the primary.
  if (!layout.empty() && std::none_of(layout.begin(), layout.end(), [](const Monitor& m) { return m.primary; })) {
    layout.front().primary = true;
  }
  // The stable partition moves the primary to the front and leaves the others in the server's
  // order.
  std::stable_partition(layout.begin(), layout.end(), [](const Monitor& m) { return m.primary; });
  return layout;
}

}  // namespace

MonitorLayout randrMonitors() {
  bool dead = false;
  DisplayRef display = openDisplay(&dead);
  if (!display) return {};
  MonitorLayout layout = monitorsOf(display.get());
  // The connection may have been lost midway, so whatever layout was gathered is dropped.
  if (dead) {
    display.release();  // nothing left to close
    return {};
  }
  return layout;
}

// Lives on the heap so that its address holds still: Xlib keeps a pointer to `dead`, and the GLib
// callback one to the whole struct.
struct RandrWatch::Connection {
  DisplayRef display;
  int eventBase = 0;
  bool dead = false;
  std::function<void()> changed;
  GSource* source = nullptr;
};

std::unique_ptr<RandrWatch> RandrWatch::open(GMainContext* context, std::function<void()> changed) {
  auto connection = std::make_unique<Connection>();
  connection->display = openDisplay(&connection->dead);
  Display* display = connection->display.get();
  int error = 0;
  if (!display || !XRRQueryExtension(display, &connection->eventBase, &error)) return nullptr;
  XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask | RROutputChangeNotifyMask);
  // The selection waits in Xlib's output buffer until flushed, and the source below does nothing
  // until input arrives.
  XFlush(display);
  connection->changed = std::move(changed);
  connection->source = g_unix_fd_source_new(ConnectionNumber(display), G_IO_IN);
  g_source_set_callback(
      connection->source, G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
        auto* c = static_cast<Connection*>(data);
        bool changed = false;
        // Xlib can read several events off the socket at once, after which the descriptor no
        // longer wakes the loop, so the queue is emptied here.
        while (!c->dead && XPending(c->display.get())) {
          XEvent event;
          XNextEvent(c->display.get(), &event);
          XRRUpdateConfiguration(&event);
          // RandR's event numbers are relative to a base the server assigns.
          const int type = event.type - c->eventBase;
          changed = changed || type == RRScreenChangeNotify || type == RRNotify;
        }
        if (c->dead) return G_SOURCE_REMOVE;
        // Runs once per wake-up, however many change events were queued.
        if (changed) c->changed();
        return G_SOURCE_CONTINUE;
      }),
      connection.get(), nullptr);
  g_source_attach(connection->source, context);
  return std::unique_ptr<RandrWatch>(new RandrWatch(std::move(connection)));
}

RandrWatch::RandrWatch(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

RandrWatch::~RandrWatch() {
  // The source goes first, since its callback holds a raw pointer to the connection that is freed
  // after this body.
  g_source_destroy(connection_->source);
  g_source_unref(connection_->source);
  if (connection_->dead) connection_->display.release();
}

}  // namespace desktop
