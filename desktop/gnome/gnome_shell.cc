/*
 * Asks the running GNOME Shell for its version over D-Bus and decides from that text how the lock
 * screen is drawn. The two functions are independent, so the decision can be checked without a
 * bus.
 */
#include "desktop/gnome/gnome_shell.h"

#include <charconv>

#include "desktop/common/gio_ref.h"

namespace desktop {

std::optional<std::string> gnomeShellVersion(GDBusConnection* session) {
  if (!session) return std::nullopt;
  // Without auto-start the question never launches a shell on a desktop that runs none. The reply
  // is a tuple holding a variant, so the text is unwrapped in two steps below.
  VariantRef reply(g_dbus_connection_call_sync(
      session, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.gnome.Shell", "ShellVersion"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      5000, nullptr, nullptr));
  if (!reply) return std::nullopt;
  VariantRef boxed(g_variant_get_child_value(reply.get(), 0));
  VariantRef value(g_variant_get_variant(boxed.get()));
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
  return std::string(g_variant_get_string(value.get(), nullptr));
}

bool shellDrawsLockFromBackground(std::string_view version) {
  int major = 0;
  int minor = 0;
  const char* end = version.data() + version.size();
  auto [afterMajor, majorError] = std::from_chars(version.data(), end, major);
  if (majorError != std::errc() || afterMajor == version.data()) return false;
  if (afterMajor < end && *afterMajor == '.') {
    auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, minor);
    if (minorError != std::errc()) minor = 0;
  }
  // "43.9" passes on its major number alone, "3.36" needs its minor, and "3" without a dot counts
  // as 3.0 and fails.
  return major > 3 || (major == 3 && minor >= 36);
}

}  // namespace desktop
