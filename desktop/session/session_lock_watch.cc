/*
 * Tells a listener when the session locks and unlocks, taken from one source at a time: the first
 * in the table's order that is present. The constructor makes a Source for each row the desktop
 * hears, and nothing is chosen until each of them has said whether it has an owner. Then, and
 * again at each later change of owner, reconsider picks the source, askState asks its state and
 * stateTaken passes the answer on. Signals from that source follow through signalled, held back
 * while a question is open. Callbacks keep raw pointers to the sources, so these stay in place on
 * the heap until the watch ends.
 */
#include "desktop/session/session_lock_watch.h"

#include <unistd.h>

#include <deque>

#include "desktop/session/lock_sources.h"
#include "desktop/session/xscreensaver_watch.h"
#include "platform/foundation/bus_calls.h"
#include "platform/foundation/session_bus.h"

namespace desktop {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

}  // namespace

struct SessionLockWatch::Source {
  LockSource known;
  SessionLockWatch* watch = nullptr;
  GRef<GDBusConnection> bus;
  std::unique_ptr<foundation::BusCalls> calls;  // its questions in flight end with the source
  std::string owner;        // unique name of the owner now; empty when none
  std::string sessionPath;  // logind only, found when it appears
  bool reported = false;    // its name's owner (and logind's session) is known
  // While its state is asked, its signals wait, so each is passed on after the state it follows.
  bool asking = false;
  // A signal kept for later. Its strings are copied and its parameters referenced, since GDBus
  // lends them only for the length of the callback.
  struct Held {
    std::string sender, path;
    VariantRef parameters;
  };
  std::deque<Held> held;
  guint subscription = 0;
  guint ownerWatch = 0;
  std::unique_ptr<XscreensaverWatch> xscreensaver;  // xscreensaver only
};

// Either bus may be null: its rows are then left out and not waited for. Without a context, the
// calling thread's default is used, then the global one.
SessionLockWatch::SessionLockWatch(GDBusConnection* session, GDBusConnection* system, GMainContext* context,
                                   foundation::Log& log, Listener listener, DesktopKind desktop)
    : log_(log), listener_(std::move(listener)) {
  // GDBus delivers signals and name changes on the context that is the thread's default when they
  // are subscribed, so the given one is made the default until the constructor ends.
  std::optional<foundation::ThreadDefaultContext> scope;
  if (context) scope.emplace(context);
  GMainContext* delivering = context ? context : g_main_context_get_thread_default();
  if (!delivering) delivering = g_main_context_default();
  for (const LockSource& known : lockSources()) {
    if (!hears(desktop, known)) continue;
    auto source = std::make_unique<Source>();
    source->known = known;
    source->watch = this;
    if (known.ask == LockAsk::XscreensaverWatch) {
      // The pointer is taken before the move and stays good, as the Source itself does not move.
      Source* s = source.get();
      sources_.push_back(std::move(source));
      s->xscreensaver = std::make_unique<XscreensaverWatch>(
          delivering,
          [s](bool running) {
            // xscreensaver has no bus owner, so its program's name stands for one while it runs;
            // heard() can then treat all sources alike.
            const std::string owner = running ? s->known.busName : "";
            // The first report always passes, even "not running", where both owners are empty: the
            // start waits for it.
            if (s->reported && s->owner == owner) return;
            s->owner = owner;
            s->watch->reported(*s);
          },
          [s](bool locked) {
            if (s->watch->heard() == s) s->watch->listener_(locked);
          });
      continue;
    }
    // xscreensaver, the row without a bus, has been dealt with above, so what is not the system
    // bus is the session bus.
    GDBusConnection* bus = known.bus == LockBus::System ? system : session;
    if (!bus) continue;
    source->bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    source->calls = std::make_unique<foundation::BusCalls>(bus, delivering);
    // Sender filtered by the bus to the name's owner; KDE signals on two paths, so any path is heard.
    source->subscription = g_dbus_connection_signal_subscribe(
        bus, known.busName, known.interface, known.ask == LockAsk::LockedHint ? "PropertiesChanged" : "ActiveChanged", nullptr,
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &SessionLockWatch::onSignal, source.get(), nullptr);
    // The watcher tells the owner there is (or that there is none) first, then each change.
    source->ownerWatch = g_bus_watch_name_on_connection(
        bus, known.busName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
          static_cast<Source*>(data)->watch->ownerChanged(*static_cast<Source*>(data), owner);
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
          static_cast<Source*>(data)->watch->ownerChanged(*static_cast<Source*>(data), "");
        },
        source.get(), nullptr);
    sources_.push_back(std::move(source));
  }
  // Until now a source that reported could not start the watch with only part of the list made.
  // The call below also covers an empty list, which starts at once and says that nothing is heard.
  madeAll_ = true;
  startWhenReported();
}

void SessionLockWatch::ownerChanged(Source& source, const std::string& owner) {
  // As for xscreensaver, a first report of no owner must get through.
  if (source.reported && source.owner == owner) return;
  source.owner = owner;
  // The path came from the former owner. Until a new one is found, heard() passes logind over.
  source.sessionPath.clear();
  if (source.known.ask != LockAsk::LockedHint || owner.empty()) {
    reported(source);
    return;
  }
  // The logind session the user's desktop runs in: the one logind picks for this user ("auto"), which
  // is also right for a user service that runs outside any session.
  const auto found = [this, &source, owner](const foundation::BusCalls::Reply& reply) -> bool {
    if (source.owner != owner) return true;  // another owner meanwhile: its own question follows
    // False sends the caller on to its next question; true means there is nothing more to ask.
    if (!reply.value) return false;
    const gchar* path = nullptr;
    g_variant_get(reply.value, "(&o)", &path);
    source.sessionPath = path;
    reported(source);
    return true;
  };
  const auto ask = [&source](const char* method, GVariant* args) {
    return foundation::BusCalls::Call{kLogindName, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                      method, args, "(o)", std::chrono::milliseconds(2000)};
  };
  // GetSession comes first, and only if it gives no path is the session of this process asked for.
  // If both fail, the source is still reported, or the start would wait for it forever.
  source.calls->call(ask("GetSession", g_variant_new("(s)", "auto")),
                     [this, &source, found, ask](const foundation::BusCalls::Reply& reply) {
                       if (found(reply)) return;
                       source.calls->call(ask("GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(::getpid()))),
                                          [this, &source, found](const foundation::BusCalls::Reply& again) {
                                            if (!found(again)) reported(source);  // no session: not heard
                                          });
                     });
}

// Once started, a change in any source leads to a new choice, so one earlier in the table takes
// over when it appears. The source heard is asked again even if it stayed the same, so the
// listener may be told a state it already has.
void SessionLockWatch::reported(Source& source) {
  source.reported = true;
  if (started_) {
    reconsider();
  } else {
    startWhenReported();
  }
}

// Waits for every source, so that logind, last in the table, is not chosen merely for answering
// before a screensaver.
void SessionLockWatch::startWhenReported() {
  if (!madeAll_) return;
  for (const auto& s : sources_) {
    if (!s->reported) return;
  }
  started_ = true;
  reconsider();
}

// True once the source heard now has had its question answered, even by a failure, or when there
// is none to hear. It is false again while a newly chosen source is being asked.
bool SessionLockWatch::settled() const {
  if (!started_) return false;
  const Source* now = heard();
  return !now || now == told_;
}

// The watches and subscriptions hold raw Source pointers, so they end here, before the members
// free the sources and their buses. xscreensaver's row has neither id and is passed over.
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

// The first source with an owner wins, as `sources_` keeps the table's order. On KDE,
// org.freedesktop.ScreenSaver is heard before logind while both are there; logind also needs its
// session's path.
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
    // Said once for each stretch without a source. The listener is told nothing, so the last state
    // it was given stands.
    if (!toldNone_) {
      log_.log("no screensaver on the session bus and no logind session on the system bus: the session's locks "
               "are not heard until one appears, the home screen locks only on command");
    }
    toldNone_ = true;
    told_ = nullptr;
    return;
  }
  toldNone_ = false;
  askState(const_cast<Source&>(*now));
}

// A question that failed still settles on the source: it is logged and remembered, but the
// listener hears nothing until a signal comes.
void SessionLockWatch::stateTaken(const Source& source, std::optional<bool> locked) {
  if (heard() != &source) return;  // another source is heard now, and asked
  // Said once the state is taken, so what follows the line in the log is heard against it.
  if (&source != told_) log_.log("session locks come from " + this->source());
  told_ = &source;
  if (locked) listener_(*locked);
}

void SessionLockWatch::askState(Source& source) {
  if (source.known.ask == LockAsk::XscreensaverWatch) {
    source.xscreensaver->askLocked([this, &source](std::optional<bool> locked) { stateTaken(source, locked); });
    return;
  }
  // From here signalled() only stores this source's signals, until the answer is in.
  source.asking = true;
  // The answer goes to the listener first, then the held signals in the order they came: an answer
  // of unlocked with a held ActiveChanged(true) gives false, then true.
  const auto answered = [this, &source](std::optional<bool> locked) {
    source.asking = false;
    stateTaken(source, locked);
    // A held signal that asks again (logind's invalidated hint) holds the rest anew.
    while (!source.held.empty() && !source.asking) {
      Source::Held held = std::move(source.held.front());
      source.held.pop_front();
      // Goes through the same checks as a fresh signal, so one from an owner that has since gone
      // is dropped.
      signalled(source, held.sender.c_str(), held.path.c_str(), held.parameters.get());
    }
  };
  if (source.known.ask == LockAsk::GetActive) {
    source.calls->call({source.known.busName, source.known.path, source.known.interface, "GetActive", nullptr, "(b)",
                        std::chrono::milliseconds(2000)},
                       [answered](const foundation::BusCalls::Reply& reply) {
                         if (!reply.value) return answered(std::nullopt);
                         gboolean active = FALSE;
                         g_variant_get(reply.value, "(b)", &active);
                         answered(active != FALSE);
                       });
    return;
  }
  source.calls->call({kLogindName, source.sessionPath, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", kLogindSession, "LockedHint"), "(v)", std::chrono::milliseconds(2000)},
                     [answered](const foundation::BusCalls::Reply& reply) {
                       if (!reply.value) return answered(std::nullopt);
                       // The reply is a tuple holding a variant, which may box any type: it is
                       // opened in two steps and its type checked before it is read as a boolean.
                       VariantRef boxed(g_variant_get_child_value(reply.value, 0));
                       VariantRef value(g_variant_get_variant(boxed.get()));
                       if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) return answered(std::nullopt);
                       answered(g_variant_get_boolean(value.get()) != FALSE);
                     });
}

void SessionLockWatch::onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                                GVariant* parameters, gpointer data) {
  auto* source = static_cast<Source*>(data);
  source->watch->signalled(*source, sender, path, parameters);
}

// Signals pass here both as they arrive and when replayed after a question. Those with parameters
// of another shape are dropped without a word.
void SessionLockWatch::signalled(const Source& source, const gchar* sender, const gchar* path, GVariant* parameters) {
  // A peer may send a signal straight to us, past the bus's match rules: only the owner is believed,
  // and only the source heard now.
  if (!sender || source.owner.empty() || source.owner != sender || heard() != &source) return;
  if (source.asking) {
    const_cast<Source&>(source).held.push_back({sender, path ? path : "", VariantRef(g_variant_ref(parameters))});
    return;
  }
  if (source.known.ask == LockAsk::GetActive) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    listener_(active);
    return;
  }
  // The subscription takes any path, so property changes of logind's other objects, other sessions
  // among them, arrive too; only our session's count.
  if (g_strcmp0(path, source.sessionPath.c_str()) != 0) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  VariantRef interface(g_variant_get_child_value(parameters, 0));
  if (g_strcmp0(g_variant_get_string(interface.get(), nullptr), kLogindSession) != 0) return;
  VariantRef changedProps(g_variant_get_child_value(parameters, 1));
  gboolean locked = FALSE;
  // The lookup also fails when the value is not a boolean.
  if (g_variant_lookup(changedProps.get(), "LockedHint", "b", &locked)) {
    listener_(locked);
    return;
  }
  // The third part names properties that changed without their new value being sent. If LockedHint
  // is among them, the state has to be asked again.
  VariantRef invalidated(g_variant_get_child_value(parameters, 2));
  bool mentioned = false;
  for (gsize i = 0; i < g_variant_n_children(invalidated.get()) && !mentioned; ++i) {
    VariantRef name(g_variant_get_child_value(invalidated.get(), i));
    mentioned = g_strcmp0(g_variant_get_string(name.get(), nullptr), "LockedHint") == 0;
  }
  if (!mentioned) return;
  askState(const_cast<Source&>(source));
}

}  // namespace desktop
