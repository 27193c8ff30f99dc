#include "platform/foundation/same_user_gate.h"

#include <gio/gio.h>
#include <unistd.h>

#include <utility>

namespace foundation {

// What a reply still in flight reaches: the gate, or nothing once it is gone.
struct SameUserGate::Link {
  SameUserGate* gate;
  GCancellable* cancellable;
};

namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";

}  // namespace

struct SameUserGate::Request {
  std::shared_ptr<void> keep;
  SameUserGate::Link* link;
  std::string sender;
};

SameUserGate::SameUserGate(SessionBus& bus) : bus_(bus), link_(std::make_shared<Link>(Link{this, g_cancellable_new()})) {}

SameUserGate::~SameUserGate() {
  link_->gate = nullptr;
  g_cancellable_cancel(link_->cancellable);
  g_object_unref(link_->cancellable);
}

void SameUserGate::check(const std::string& sender, std::function<void(bool)> done) {
  Peer& peer = peers_[sender];
  if (peer.known) {
    done(peer.sameUser);
    return;
  }
  peer.waiting.push_back(std::move(done));
  if (peer.waiting.size() > 1) return;  // asked already

  ask(sender, sender);
}

// Asks the bus which user `asked` runs as, on behalf of `sender`.
void SameUserGate::ask(const std::string& sender, const std::string& asked) {
  ThreadDefaultContext onMainLoop(bus_.context());
  auto* request = new Request{link_, link_.get(), sender};
  const bool askingForTheBus = asked == kBusName;
  g_dbus_connection_call(
      bus_.connection(), kBusName, "/org/freedesktop/DBus", kBusName, "GetConnectionUnixUser",
      g_variant_new("(s)", asked.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, link_->cancellable,
      askingForTheBus ? &SameUserGate::repliedForTheBus : &SameUserGate::repliedForTheSender, request);
}

void SameUserGate::repliedForTheSender(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  SameUserGate* gate = request->link->gate;
  if (reply) {
    guint32 uid = 0;
    g_variant_get(reply, "(u)", &uid);
    g_variant_unref(reply);
    if (gate) gate->answered(request->sender, uid == getuid());
    return;
  }
  // A process that posts and ends at once has often left before we ask. Then the bus speaks for it:
  // a session bus of our user admits only our user.
  const bool left = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
  g_error_free(error);
  if (!gate) return;
  if (left) {
    gate->ask(request->sender, kBusName);
  } else {
    gate->answered(request->sender, false);
  }
}

void SameUserGate::repliedForTheBus(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  bool sameUser = false;
  if (reply) {
    guint32 uid = 0;
    g_variant_get(reply, "(u)", &uid);
    g_variant_unref(reply);
    sameUser = uid == getuid();
  }
  if (request->link->gate) request->link->gate->answered(request->sender, sameUser);
}

void SameUserGate::answered(const std::string& sender, bool sameUser) {
  Peer& peer = peers_[sender];
  peer.known = true;
  peer.sameUser = sameUser;
  auto waiting = std::move(peer.waiting);
  peer.waiting.clear();
  for (auto& done : waiting) done(sameUser);
}

}  // namespace foundation
