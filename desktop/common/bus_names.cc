/*
 * Asks the bus daemon who holds a name, with blocking calls that wait at most two seconds. A null
 * connection, an error and a timeout give the same answer as a name nobody owns, so callers have
 * no separate failure to handle.
 */
#include "desktop/common/bus_names.h"

#include "desktop/common/gio_ref.h"

namespace desktop {

bool nameHasOwner(GDBusConnection* bus, const char* name) {
  if (!bus) return false;
  VariantRef reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                               G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

}  // namespace desktop

namespace desktop {

std::string nameOwner(GDBusConnection* bus, const char* name) {
  if (!bus) return {};
  VariantRef reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", name),
                                               G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
  // The daemon answers GetNameOwner for an unowned name with an error, which arrives here as no
  // reply.
  if (!reply) return {};
  const gchar* owner = nullptr;
  g_variant_get(reply.get(), "(&s)", &owner);
  // The text still belongs to the reply; returning copies it before the reply is freed.
  return owner;
}

}  // namespace desktop
