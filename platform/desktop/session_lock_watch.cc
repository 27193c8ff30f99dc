/*
 * Turns the lock signals of one desktop service into calls of a listener. The constructor settles
 * on the first service that is present and subscribes to it. Each signal handler checks that the
 * sender is the service's current owner, unpacks the state and passes it to changed(), which calls
 * the listener only when the state differs from the last one. The handlers hold a bare pointer to
 * the object, so the destructor cancels them.
 */
#include "platform/desktop/session_lock_watch.h"

#include <unistd.h>

#include <optional>

#include "platform/desktop/bus_names.h"
#include "platform/foundation/session_bus.h"

namespace desktop {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

// The logind session the user's desktop runs in: the one logind picks for this user ("auto"), which
// is also right for a user service that runs outside any session.
std::string logindSessionPath(GDBusConnection* system) {
  // Gives an empty string on an error, on a timeout of 2 seconds or on a reply that is not one
  // object path. The declared return type matters: `path` points into the reply, so it must be
  // copied into a string before the reply is released.
  const auto ask = [system](const char* method, GVariant* args) -> std::string {
    VariantRef reply(g_dbus_connection_call_sync(system, kLogindName, "/org/freedesktop/login1",
                                                 "org.freedesktop.login1.Manager", method, args, G_VARIANT_TYPE("(o)"),
                                                 G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
    if (!reply) return {};
    const gchar* path = nullptr;
    g_variant_get(reply.get(), "(&o)", &path);
    return path;
  };
  std::string path = ask("GetSession", g_variant_new("(s)", "auto"));
  // When logind does not answer for "auto", the session this process belongs to is tried.
  if (path.empty()) path = ask("GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(::getpid())));
  return path;
}

}  // namespace

SessionLockWatch::SessionLockWatch(GDBusConnection* session, GDBusConnection* system, GMainContext* context,
                                   foundation::Log& log, Listener listener)
    : log_(log), listener_(std::move(listener)) {
  // GDBus delivers signals on the context that is the thread's default at the time of subscribing,
  // so it has to be set before the watch functions run. A null `context` keeps the current
  // default.
  std::optional<foundation::ThreadDefaultContext> scope;
  if (context) scope.emplace(context);
  // The chain stops at the first success. That is needed because owner_, ownerWatch_ and source_
  // have room for one service only.
  if (watchScreenSaver(session, "org.gnome.ScreenSaver") || watchScreenSaver(session, "org.freedesktop.ScreenSaver") ||
      watchLogind(system)) {
    log_.log("session locks come from " + source_);
    return;
  }
  log_.log("no screensaver on the session bus and no logind session on the system bus: the session's locks are "
           "not heard, the home screen locks only on command");
}

SessionLockWatch::~SessionLockWatch() {
  if (ownerWatch_) g_bus_unwatch_name(ownerWatch_);
  for (auto& s : subscriptions_) g_dbus_connection_signal_unsubscribe(s.bus.get(), s.id);
}

bool SessionLockWatch::watchScreenSaver(GDBusConnection* session, const char* name) {
  if (!nameHasOwner(session, name)) return false;
  // Sender filtered by the bus to the name's owner. KDE signals on two paths; any path is heard.
  const guint id = g_dbus_connection_signal_subscribe(session, name, name, "ActiveChanged", nullptr, nullptr,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, &SessionLockWatch::onActiveChanged,
                                                      this, nullptr);
  // The subscription keeps its own reference to the connection, so the destructor can still
  // unsubscribe on it.
  subscriptions_.push_back({GRef<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(session))), id});
  followOwner(session, name);
  source_ = name;
  return true;
}

bool SessionLockWatch::watchLogind(GDBusConnection* system) {
  if (!system || !nameHasOwner(system, kLogindName)) return false;
  sessionPath_ = logindSessionPath(system);
  if (sessionPath_.empty()) return false;
  // The last filter is the signal's first argument, the name of the interface whose properties
  // changed, so changes to other interfaces of the session object are not delivered.
  const guint id = g_dbus_connection_signal_subscribe(
      system, kLogindName, "org.freedesktop.DBus.Properties", "PropertiesChanged", sessionPath_.c_str(),
      kLogindSession, G_DBUS_SIGNAL_FLAGS_NONE, &SessionLockWatch::onSessionProperties, this, nullptr);
  subscriptions_.push_back({GRef<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(system))), id});
  followOwner(system, kLogindName);
  source_ = "logind";
  return true;
}

void SessionLockWatch::followOwner(GDBusConnection* bus, const char* name) {
  // Asked for at once, because the watcher below reports only later, from the main loop; until
  // then fromOwner would reject each signal. The value is the owner's unique name, such as
  // ":1.42", which is what signals carry as their sender. A restarted service gets a new one, and
  // while there is no owner the empty string rejects all signals.
  owner_ = nameOwner(bus, name);
  ownerWatch_ = g_bus_watch_name_on_connection(
      bus, name, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
        static_cast<SessionLockWatch*>(self)->owner_ = owner;
      },
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<SessionLockWatch*>(self)->owner_.clear(); },
      this, nullptr);
}

void SessionLockWatch::onActiveChanged(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                       const gchar*, GVariant* parameters, gpointer self) {
  if (!static_cast<SessionLockWatch*>(self)->fromOwner(sender)) return;
  // g_variant_get requires a matching type, so a signal of another shape is dropped first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  // GLib writes a gboolean, which is an int, so a bool here would be too small.
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  static_cast<SessionLockWatch*>(self)->changed(active);
}

void SessionLockWatch::onSessionProperties(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                                           const gchar*, GVariant* parameters, gpointer self) {
  auto* watch = static_cast<SessionLockWatch*>(self);
  if (!watch->fromOwner(sender)) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  VariantRef changedProps(g_variant_get_child_value(parameters, 1));
  gboolean locked = FALSE;
  // False when the property is not among the changed ones or is not a boolean.
  if (g_variant_lookup(changedProps.get(), "LockedHint", "b", &locked)) {
    watch->changed(locked);
    return;
  }
  // A service may also name a property as changed without giving its value. LockedHint is then
  // fetched with a call that blocks this thread for up to 2 seconds; if that fails, the last known
  // state stays.
  VariantRef invalidated(g_variant_get_child_value(parameters, 2));
  bool mentioned = false;
  for (gsize i = 0; i < g_variant_n_children(invalidated.get()) && !mentioned; ++i) {
    VariantRef name(g_variant_get_child_value(invalidated.get(), i));
    mentioned = g_strcmp0(g_variant_get_string(name.get(), nullptr), "LockedHint") == 0;
  }
  if (!mentioned) return;
  VariantRef reply(g_dbus_connection_call_sync(bus, kLogindName, watch->sessionPath_.c_str(),
                                               "org.freedesktop.DBus.Properties", "Get",
                                               g_variant_new("(ss)", kLogindSession, "LockedHint"),
                                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
  if (!reply) return;
  // The reply is a tuple holding a variant, so the value is unpacked in two steps before its type
  // is checked.
  VariantRef boxed(g_variant_get_child_value(reply.get(), 0));
  VariantRef value(g_variant_get_variant(boxed.get()));
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) watch->changed(g_variant_get_boolean(value.get()));
}

void SessionLockWatch::changed(bool locked) {
  // The state starts as unlocked, so a first signal that says "unlocked" is dropped too. The
  // sequence true, true, false gives two calls.
  if (locked == locked_) return;
  // Stored before the listener runs, so a signal handled during that call is compared with the new
  // state.
  locked_ = locked;
  listener_(locked);
}

}  // namespace desktop
