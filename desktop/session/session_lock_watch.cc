#include "desktop/session/session_lock_watch.h"

#include <unistd.h>

#include "desktop/common/bus_names.h"
#include "desktop/session/lock_sources.h"
#include "desktop/session/xscreensaver_watch.h"
#include "platform/foundation/session_bus.h"

namespace desktop {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

// The logind session the user's desktop runs in: the one logind picks for this user ("auto"), which
// is also right for a user service that runs outside any session.
std::string logindSessionPath(GDBusConnection* system) {
  const auto ask = [system](const char* method, GVariant* args) -> std::string {
    VariantRef reply(g_dbus_connection_call_sync(system, kLogindName, "/org/freedesktop/login1",
                                                 "org.freedesktop.login1.Manager", method, args, G_VARIANT_TYPE("(o)"),
                                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
    if (!reply) return {};
    const gchar* path = nullptr;
    g_variant_get(reply.get(), "(&o)", &path);
    return path;
  };
  std::string path = ask("GetSession", g_variant_new("(s)", "auto"));
  if (path.empty()) path = ask("GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(::getpid())));
  return path;
}

}  // namespace

struct SessionLockWatch::Source {
  LockSource known;
  SessionLockWatch* watch = nullptr;
  GRef<GDBusConnection> bus;
  std::string owner;        // unique name of the owner now; empty when none
  std::string sessionPath;  // logind only, found when it appears
  guint subscription = 0;
  guint ownerWatch = 0;
  std::unique_ptr<XscreensaverWatch> xscreensaver;  // xscreensaver only
};

SessionLockWatch::SessionLockWatch(GDBusConnection* session, GDBusConnection* system, GMainContext* context,
                                   foundation::Log& log, Listener listener, DesktopKind desktop)
    : log_(log), listener_(std::move(listener)) {
  std::optional<foundation::ThreadDefaultContext> scope;
  if (context) scope.emplace(context);
  for (const LockSource& known : lockSources()) {
    if (!hears(desktop, known)) continue;
    auto source = std::make_unique<Source>();
    source->known = known;
    source->watch = this;
    if (known.ask == LockAsk::XscreensaverWatch) {
      Source* s = source.get();
      sources_.push_back(std::move(source));
      s->xscreensaver = std::make_unique<XscreensaverWatch>(
          context ? context : g_main_context_default(),
          [s](bool running) {
            const std::string owner = running ? s->known.busName : "";
            if (s->owner == owner) return;
            s->owner = owner;
            if (s->watch->started_) s->watch->reconsider();
          },
          [s](bool locked) {
            if (s->watch->heard() == s) s->watch->listener_(locked);
          });
      continue;
    }
    GDBusConnection* bus = known.bus == LockBus::System ? system : session;
    if (!bus) continue;
    source->bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    source->owner = nameOwner(bus, known.busName);
    if (known.ask == LockAsk::LockedHint && !source->owner.empty()) source->sessionPath = logindSessionPath(bus);
    // Sender filtered by the bus to the name's owner; KDE signals on two paths, so any path is heard.
    source->subscription = g_dbus_connection_signal_subscribe(
        bus, known.busName, known.interface, known.ask == LockAsk::LockedHint ? "PropertiesChanged" : "ActiveChanged", nullptr,
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &SessionLockWatch::onSignal, source.get(), nullptr);
    source->ownerWatch = g_bus_watch_name_on_connection(
        bus, known.busName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection* bus, const gchar*, const gchar* owner, gpointer data) {
          auto* s = static_cast<Source*>(data);
          if (s->owner == owner) return;
          s->owner = owner;
          if (s->known.ask == LockAsk::LockedHint) s->sessionPath = logindSessionPath(bus);
          s->watch->reconsider();
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
          auto* s = static_cast<Source*>(data);
          if (s->owner.empty()) return;
          s->owner.clear();
          s->watch->reconsider();
        },
        source.get(), nullptr);
    sources_.push_back(std::move(source));
  }
  started_ = true;
  reconsider();
}

SessionLockWatch::~SessionLockWatch() {
  for (auto& s : sources_) {
    if (s->ownerWatch) g_bus_unwatch_name(s->ownerWatch);
    if (s->subscription) g_dbus_connection_signal_unsubscribe(s->bus.get(), s->subscription);
  }
}

std::string SessionLockWatch::source() const {
  const Source* s = heard();
  if (!s) return {};
  return s->known.ask == LockAsk::LockedHint ? "logind" : s->known.busName;
}

const SessionLockWatch::Source* SessionLockWatch::heard() const {
  for (const auto& s : sources_) {
    if (s->owner.empty()) continue;
    if (s->known.ask == LockAsk::LockedHint && s->sessionPath.empty()) continue;
    return s.get();
  }
  return nullptr;
}

void SessionLockWatch::reconsider() {
  const Source* now = heard();
  if (!now) {
    if (!toldNone_) {
      log_.log("no screensaver on the session bus and no logind session on the system bus: the session's locks "
               "are not heard until one appears, the home screen locks only on command");
    }
    toldNone_ = true;
    told_ = nullptr;
    return;
  }
  toldNone_ = false;
  // Asked before it is said, so what follows the line in the log is heard against the state taken.
  const std::optional<bool> locked = askState(const_cast<Source&>(*now));
  if (now != told_) log_.log("session locks come from " + source());
  told_ = now;
  if (locked) listener_(*locked);
}

std::optional<bool> SessionLockWatch::askState(Source& source) {
  if (source.known.ask == LockAsk::XscreensaverWatch) return XscreensaverWatch::locked();
  if (source.known.ask == LockAsk::GetActive) {
    VariantRef reply(g_dbus_connection_call_sync(source.bus.get(), source.known.busName, source.known.path,
                                                 source.known.interface, "GetActive", nullptr, G_VARIANT_TYPE("(b)"),
                                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr));
    if (!reply) return std::nullopt;
    gboolean active = FALSE;
    g_variant_get(reply.get(), "(b)", &active);
    return active;
  }
  VariantRef reply(g_dbus_connection_call_sync(source.bus.get(), kLogindName, source.sessionPath.c_str(),
                                               "org.freedesktop.DBus.Properties", "Get",
                                               g_variant_new("(ss)", kLogindSession, "LockedHint"),
                                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
                                               nullptr));
  if (!reply) return std::nullopt;
  VariantRef boxed(g_variant_get_child_value(reply.get(), 0));
  VariantRef value(g_variant_get_variant(boxed.get()));
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
  return g_variant_get_boolean(value.get());
}

void SessionLockWatch::onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                                GVariant* parameters, gpointer data) {
  auto* source = static_cast<Source*>(data);
  source->watch->signalled(*source, sender, path, parameters);
}

void SessionLockWatch::signalled(const Source& source, const gchar* sender, const gchar* path, GVariant* parameters) {
  // A peer may send a signal straight to us, past the bus's match rules: only the owner is believed,
  // and only the source heard now.
  if (!sender || source.owner.empty() || source.owner != sender || heard() != &source) return;
  if (source.known.ask == LockAsk::GetActive) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    listener_(active);
    return;
  }
  if (g_strcmp0(path, source.sessionPath.c_str()) != 0) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  VariantRef interface(g_variant_get_child_value(parameters, 0));
  if (g_strcmp0(g_variant_get_string(interface.get(), nullptr), kLogindSession) != 0) return;
  VariantRef changedProps(g_variant_get_child_value(parameters, 1));
  gboolean locked = FALSE;
  if (g_variant_lookup(changedProps.get(), "LockedHint", "b", &locked)) {
    listener_(locked);
    return;
  }
  VariantRef invalidated(g_variant_get_child_value(parameters, 2));
  bool mentioned = false;
  for (gsize i = 0; i < g_variant_n_children(invalidated.get()) && !mentioned; ++i) {
    VariantRef name(g_variant_get_child_value(invalidated.get(), i));
    mentioned = g_strcmp0(g_variant_get_string(name.get(), nullptr), "LockedHint") == 0;
  }
  if (!mentioned) return;
  if (auto state = askState(const_cast<Source&>(source))) listener_(*state);
}

}  // namespace desktop
