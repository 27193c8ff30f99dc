/*
 * Finds the pixel size of one monitor from Mutter's display state. currentModes lists the
 * connectors that have a current mode, primaryConnector names the one to prefer, and
 * compositorMonitorSize matches the two. The size is the mode's own, with neither scale nor turn
 * applied.
 */
#include "platform/desktop/monitor_size.h"

#include <string>
#include <vector>

#include "platform/desktop/gio_ref.h"

namespace desktop {
namespace {

// A connector and the size of its current mode.
struct Monitor {
  std::string connector;
  imaging::Size current;
};

// monitors: a((ssss)a(siiddada{sv})a{sv}); each mode's properties carry "is-current".
std::vector<Monitor> currentModes(GVariant* monitors) {
  std::vector<Monitor> found;
  for (gsize i = 0; i < g_variant_n_children(monitors); ++i) {
    VariantRef monitor(g_variant_get_child_value(monitors, i));
    VariantRef identity(g_variant_get_child_value(monitor.get(), 0));
    VariantRef connector(g_variant_get_child_value(identity.get(), 0));
    VariantRef modes(g_variant_get_child_value(monitor.get(), 1));
    for (gsize m = 0; m < g_variant_n_children(modes.get()); ++m) {
      VariantRef mode(g_variant_get_child_value(modes.get(), m));
      VariantRef props(g_variant_get_child_value(mode.get(), 6));
      gboolean current = FALSE;
      if (!g_variant_lookup(props.get(), "is-current", "b", &current) || !current) continue;
      VariantRef width(g_variant_get_child_value(mode.get(), 1));
      VariantRef height(g_variant_get_child_value(mode.get(), 2));
      const imaging::Size size{g_variant_get_int32(width.get()), g_variant_get_int32(height.get())};
      // Appended in the order of the reply, which decides the monitor used when the primary one is
      // not in the list.
      if (size.width > 0 && size.height > 0) found.push_back({g_variant_get_string(connector.get(), nullptr), size});
    }
  }
  return found;
}

// The connector of the primary logical monitor's first monitor; logical monitors: a(iiduba(ssss)a{sv}).
std::string primaryConnector(GVariant* logicalMonitors) {
  for (gsize i = 0; i < g_variant_n_children(logicalMonitors); ++i) {
    VariantRef logical(g_variant_get_child_value(logicalMonitors, i));
    VariantRef primary(g_variant_get_child_value(logical.get(), 4));
    VariantRef monitors(g_variant_get_child_value(logical.get(), 5));
    // A logical monitor without physical ones has no connector to give, so it is passed over even
    // when it is primary.
    if (!g_variant_get_boolean(primary.get()) || g_variant_n_children(monitors.get()) == 0) continue;
    VariantRef first(g_variant_get_child_value(monitors.get(), 0));
    VariantRef connector(g_variant_get_child_value(first.get(), 0));
    // The text belongs to the variant; it is copied into the returned string before `connector`
    // releases its reference.
    return g_variant_get_string(connector.get(), nullptr);
  }
  return {};
}

}  // namespace

std::optional<imaging::Size> compositorMonitorSize(GDBusConnection* session) {
  if (!session) return std::nullopt;
  // A synchronous call that waits at most two seconds and does not start the service. GLib checks
  // the reply against the given type, so the children read below exist with the expected types.
  VariantRef state(g_dbus_connection_call_sync(
      session, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig",
      "GetCurrentState", nullptr, G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
  if (!state) return std::nullopt;
  VariantRef monitors(g_variant_get_child_value(state.get(), 1));
  VariantRef logical(g_variant_get_child_value(state.get(), 2));
  const std::vector<Monitor> modes = currentModes(monitors.get());
  // Past this point there is at least one entry, which front() below relies on.
  if (modes.empty()) return std::nullopt;
  const std::string primary = primaryConnector(logical.get());
  for (const auto& m : modes) {
    if (m.connector == primary) return m.current;
  }
  // Reached when no logical monitor is primary or when the primary one has no usable current mode.
  return modes.front().current;
}

}  // namespace desktop
