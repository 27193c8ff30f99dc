/*
 * Makes one GetCurrentState call and joins two parts of its reply: the physical monitors, which
 * know their current mode in pixels, and the logical monitors, which know position, scale and
 * rotation. The connector name links the two. Each logical monitor that can be matched becomes one
 * layout entry carrying both the size it covers in the layout and its size in pixels. No
 * connection or no reply gives an empty layout.
 */
#include "desktop/common/display_config.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "desktop/common/gio_ref.h"

namespace desktop {
namespace {

// monitors: a((ssss)a(siiddada{sv})a{sv}); each mode's properties carry "is-current".
std::map<std::string, imaging::Size> currentModes(GVariant* monitors) {
  std::map<std::string, imaging::Size> found;
  for (gsize i = 0; i < g_variant_n_children(monitors); ++i) {
    VariantRef monitor(g_variant_get_child_value(monitors, i));
    VariantRef identity(g_variant_get_child_value(monitor.get(), 0));
    VariantRef connector(g_variant_get_child_value(identity.get(), 0));
    VariantRef modes(g_variant_get_child_value(monitor.get(), 1));
    for (gsize m = 0; m < g_variant_n_children(modes.get()); ++m) {
      VariantRef mode(g_variant_get_child_value(modes.get(), m));
      VariantRef props(g_variant_get_child_value(mode.get(), 6));
      gboolean current = FALSE;
      // A mode without the property counts as not current. A connector with no current mode never
      // enters the map, and its logical monitor is dropped later.
      if (!g_variant_lookup(props.get(), "is-current", "b", &current) || !current) continue;
      VariantRef width(g_variant_get_child_value(mode.get(), 1));
      VariantRef height(g_variant_get_child_value(mode.get(), 2));
      const imaging::Size size{g_variant_get_int32(width.get()), g_variant_get_int32(height.get())};
      if (size.width > 0 && size.height > 0) found[g_variant_get_string(connector.get(), nullptr)] = size;
    }
  }
  return found;
}

}  // namespace

MonitorLayout displayConfigMonitors(GDBusConnection* session, const DisplayConfigService& service) {
  if (!session) return {};
  // Without auto-start, asking on another desktop does not launch the service. GDBus turns a reply
  // of any other type into an error, so the fixed child indexes used below hold.
  VariantRef state(g_dbus_connection_call_sync(
      session, service.name, service.path, service.name, "GetCurrentState", nullptr, G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
  if (!state) return {};
  VariantRef monitors(g_variant_get_child_value(state.get(), 1));
  VariantRef logical(g_variant_get_child_value(state.get(), 2));
  const auto modes = currentModes(monitors.get());
  // "layout-mode" 1: the layout is in logical pixels (a monitor at scale 2 covers half its mode); 2,
  // or none said (older compositors): in the monitors' own pixels, the scale enlarging only the UI.
  VariantRef properties(g_variant_get_child_value(state.get(), 3));
  guint32 layoutMode = 2;
  // The lookup leaves the variable alone when the property is absent, so the 2 set above stands.
  g_variant_lookup(properties.get(), "layout-mode", "u", &layoutMode);
  const bool logicalLayout = layoutMode == 1;
  MonitorLayout layout;
  // logical monitors: a(iiduba(ssss)a{sv}): x, y, scale, transform, primary, monitors, properties.
  for (gsize i = 0; i < g_variant_n_children(logical.get()); ++i) {
    VariantRef entry(g_variant_get_child_value(logical.get(), i));
    gint32 x = 0, y = 0;
    gdouble scale = 1;
    guint32 transform = 0;
    gboolean primary = FALSE;
    g_variant_get_child(entry.get(), 0, "i", &x);
    g_variant_get_child(entry.get(), 1, "i", &y);
    g_variant_get_child(entry.get(), 2, "d", &scale);
    g_variant_get_child(entry.get(), 3, "u", &transform);
    g_variant_get_child(entry.get(), 4, "b", &primary);
    VariantRef members(g_variant_get_child_value(entry.get(), 5));
    if (g_variant_n_children(members.get()) == 0) continue;
    // Mirrored outputs share one logical monitor; the first stands for them all, giving its name
    // and its mode.
    VariantRef first(g_variant_get_child_value(members.get(), 0));
    VariantRef connector(g_variant_get_child_value(first.get(), 0));
    const std::string id = g_variant_get_string(connector.get(), nullptr);
    auto mode = modes.find(id);
    if (mode == modes.end()) continue;
    imaging::Size pixels = mode->second;
    // Transforms 1, 3, 5 and 7 turn the monitor a quarter.
    if (transform % 2 == 1) std::swap(pixels.width, pixels.height);
    imaging::Size size = pixels;
    // A layout in logical pixels: a scaled monitor covers fewer of them than it has.
    if (logicalLayout && scale > 0 && std::abs(scale - 1.0) > 1e-6) {
      // The quarter turn was applied before this, so width and height already match the layout.
      // 3840x2160 at scale 2 covers 1920x1080, and at 1.5 it covers 2560x1440, while `pixels`
      // keeps the full 3840x2160 for the entry.
      size = {static_cast<int>(std::lround(pixels.width / scale)), static_cast<int>(std::lround(pixels.height / scale))};
    }
    layout.push_back({id, x, y, size, static_cast<bool>(primary), pixels});
  }
  // Stable, so the monitors after the primary keep the order the compositor gave them.
  std::stable_partition(layout.begin(), layout.end(), [](const Monitor& m) { return m.primary; });
  return layout;
}

}  // namespace desktop
