/*
 * Makes D-Bus method calls in an asynchronous and a blocking form, and asks the bus who is behind
 * a name in both. An asynchronous call carries a heap request with the callback and a share of the
 * Link, through which its completion learns whether the BusCalls still exists. call() and
 * busCallNow() turn GLib's value and error into a Reply, which owns the value and keeps copies of
 * the error's texts. The questions about names reduce a failure to an empty optional, so the
 * reason is not passed on.
 */
#include "platform/foundation/bus_calls.h"

#include <gio/gio.h>

#include <algorithm>
#include <utility>

namespace foundation {
namespace {

// Serves as both the destination and the interface of the bus's own methods.
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

int busTimeout(std::chrono::milliseconds timeout) {
  // 0 or -5 becomes 1 and 5000 stays 5000. Without the lower bound, -1 would select GDBus's
  // default timeout; the upper bound keeps the cast from overflowing.
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, G_MAXINT));
}

std::optional<std::uint32_t> numberOf(GVariant* reply) {
  if (!reply) return std::nullopt;
  guint32 number = 0;
  // g_variant_get() needs a matching type. Callers request "(u)" in the call, so a reply of
  // another type arrives here as null.
  g_variant_get(reply, "(u)", &number);
  return number;
}

std::optional<std::string> textOf(GVariant* reply) {
  if (!reply) return std::nullopt;
  const gchar* text = nullptr;
  // "&s" borrows the text from the reply, so it has to be copied before the reply is released.
  g_variant_get(reply, "(&s)", &text);
  return std::string(text);
}

// Returns a reference the caller must release, or null on failure; the error itself is discarded.
GVariant* askBusNow(GDBusConnection* connection, const char* method, const std::string& name, const char* type,
                    std::chrono::milliseconds timeout) {
  return g_dbus_connection_call_sync(connection, kBusName, kBusPath, kBusName, method,
                                     g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE(type),
                                     G_DBUS_CALL_FLAGS_NONE, busTimeout(timeout), nullptr, nullptr);
}

template <class T>
T taken(GVariant* reply, T (*read)(GVariant*)) {
  // Reads before releasing, because the readers look into the reply's own memory. T must therefore
  // own what it holds.
  T value = read(reply);
  if (reply) g_variant_unref(reply);
  return value;
}

}  // namespace

BusCalls::Reply::Reply(GVariant* v, void* e) : value(v) {
  auto* error = static_cast<GError*>(e);
  if (!error) return;
  if (!value) {
    // The remote name is read before stripping, which removes the message prefix it may be parsed
    // from. A local failure has no remote name and leaves errorName empty.
    gchar* remote = g_dbus_error_get_remote_error(error);
    if (remote) errorName = remote;
    g_free(remote);
    timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_dbus_error_strip_remote_error(error);
    errorMessage = error->message;
  }
  g_error_free(error);
}

BusCalls::Reply::Reply(Reply&& other) noexcept
    : value(std::exchange(other.value, nullptr)),
      errorName(std::move(other.errorName)),
      errorMessage(std::move(other.errorMessage)),
      timedOut(other.timedOut) {}

BusCalls::Reply& BusCalls::Reply::operator=(Reply&& other) noexcept {
  // Moving onto itself would release the value and then keep the stale pointer.
  if (this != &other) {
    if (value) g_variant_unref(value);
    value = std::exchange(other.value, nullptr);
    errorName = std::move(other.errorName);
    errorMessage = std::move(other.errorMessage);
    timedOut = other.timedOut;
  }
  return *this;
}

BusCalls::Reply::~Reply() {
  if (value) g_variant_unref(value);
}

std::string BusPeer::description() const {
  std::string who = "a process of ";
  // With no uid and pid 4711 this gives "a process of an unknown user (pid 4711)".
  who += uid ? "uid " + std::to_string(*uid) : std::string("an unknown user");
  if (pid) who += " (pid " + std::to_string(*pid) + ")";
  return who;
}

// What a call in flight reaches: the object, or nothing once it is gone.
struct BusCalls::Link {
  // Null once the BusCalls is destroyed; completions test it before calling back.
  BusCalls* calls;
  // Its reference is dropped by ~BusCalls, so it must not be used once calls is null.
  GCancellable* cancellable;
};

// Takes a reference on the connection but none on the context, which has to outlive this object.
BusCalls::BusCalls(GDBusConnection* connection, GMainContext* context)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      context_(context),
      link_(std::make_shared<Link>(Link{this, g_cancellable_new()})) {}

BusCalls::~BusCalls() {
  // Cleared before cancelling: a cancelled call still completes later from the loop, finds null
  // here and merely frees its request.
  link_->calls = nullptr;
  g_cancellable_cancel(link_->cancellable);
  g_object_unref(link_->cancellable);
  g_object_unref(connection_);
}

void BusCalls::call(Call call, std::function<void(const Reply&)> done) {
  struct Request {
    std::shared_ptr<Link> link;
    std::function<void(const Reply&)> done;
  };
  // GDBus completes a call on the context that is thread-default when the call is made, so this
  // has to come first.
  ThreadDefaultContext onMainLoop(context_);
  g_dbus_connection_call(
      connection_, call.destination.c_str(), call.path.c_str(), call.interface.c_str(), call.method.c_str(),
      call.arguments, call.replyType ? G_VARIANT_TYPE(call.replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      busTimeout(call.timeout), link_->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owns the request on every path, including a cancelled one.
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        GError* error = nullptr;
        GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        const Reply reply(value, error);
        // done may destroy the BusCalls: the request has its own share of the Link, and nothing
        // here touches the object afterwards.
        if (request->link->calls) request->done(reply);
      },
      new Request{link_, std::move(done)});
}

void BusCalls::owner(const std::string& name, std::function<void(std::optional<std::string>)> done) {
  call({kBusName, kBusPath, kBusName, "GetNameOwner", g_variant_new("(s)", name.c_str()), "(s)"},
       [done = std::move(done)](const Reply& reply) { done(textOf(reply.value)); });
}

void BusCalls::askNumber(const char* method, const std::string& name,
                         std::function<void(std::optional<std::uint32_t>)> done) {
  call({kBusName, kBusPath, kBusName, method, g_variant_new("(s)", name.c_str()), "(u)"},
       [done = std::move(done)](const Reply& reply) { done(numberOf(reply.value)); });
}

void BusCalls::user(const std::string& name, std::function<void(std::optional<std::uint32_t>)> done) {
  askNumber("GetConnectionUnixUser", name, std::move(done));
}

void BusCalls::process(const std::string& name, std::function<void(std::optional<std::uint32_t>)> done) {
  askNumber("GetConnectionUnixProcessID", name, std::move(done));
}

// Passes no cancellable, so the timeout alone bounds the wait.
BusCalls::Reply busCallNow(GDBusConnection* connection, BusCalls::Call call) {
  GError* error = nullptr;
  GVariant* value = g_dbus_connection_call_sync(
      connection, call.destination.c_str(), call.path.c_str(), call.interface.c_str(), call.method.c_str(),
      call.arguments, call.replyType ? G_VARIANT_TYPE(call.replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      busTimeout(call.timeout), nullptr, &error);
  return BusCalls::Reply(value, error);
}

std::optional<std::string> busOwnerNow(GDBusConnection* connection, const std::string& name,
                                       std::chrono::milliseconds timeout) {
  return taken(askBusNow(connection, "GetNameOwner", name, "(s)", timeout), &textOf);
}

std::optional<BusPeer> busHolderNow(GDBusConnection* connection, const std::string& name,
                                    std::chrono::milliseconds timeout) {
  // The later questions use the unique name, so uid and pid describe the same connection even if
  // the well-known name changes hands in between.
  const std::optional<std::string> unique = busOwnerNow(connection, name, timeout);
  if (!unique) return std::nullopt;
  // The timeout applies to each question separately, so three slow answers at the default 5000 ms
  // can add up to 15 s. A peer that leaves after the first answer yields a BusPeer without uid or
  // pid.
  return BusPeer{*unique, taken(askBusNow(connection, "GetConnectionUnixUser", *unique, "(u)", timeout), &numberOf),
                 taken(askBusNow(connection, "GetConnectionUnixProcessID", *unique, "(u)", timeout), &numberOf)};
}

}  // namespace foundation
