#include "platform/foundation/session_bus.h"

#include <gio/gio.h>

namespace foundation {

std::unique_ptr<SessionBus> SessionBus::connect(GMainContext* context, const std::string& address,
                                                std::string* error, bool* noneConfigured) {
  if (noneConfigured) *noneConfigured = false;
  GError* failure = nullptr;
  gchar* found = nullptr;
  if (address.empty()) {
    found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (!found) {
      // GLib's words ("Cannot autolaunch D-Bus without X11 $DISPLAY") name its own way of looking.
      *error = "no session bus: DBUS_SESSION_BUS_ADDRESS is not set and no desktop session provides one";
      if (noneConfigured) *noneConfigured = true;
      g_error_free(failure);
      return nullptr;
    }
  }
  // A connection of our own rather than GLib's shared one: it ends with this object, and two objects
  // in one process (tests) are two peers.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      found ? found : address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &failure);
  g_free(found);
  if (!connection) {
    *error = std::string("cannot reach the session bus: ") + failure->message;
    g_error_free(failure);
    return nullptr;
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return std::unique_ptr<SessionBus>(new SessionBus(connection, context));
}

SessionBus::~SessionBus() {
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

std::string SessionBus::uniqueName() const {
  const gchar* name = g_dbus_connection_get_unique_name(connection_);
  return name ? name : "";
}

// Push and pop must pair up on one thread, so nested guards have to end in reverse order.
ThreadDefaultContext::ThreadDefaultContext(GMainContext* context) : context_(context) {
  g_main_context_push_thread_default(context_);
}

ThreadDefaultContext::~ThreadDefaultContext() { g_main_context_pop_thread_default(context_); }

}  // namespace foundation
