#include "hosts/control_client/home_screen_client.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "hosts/control_client/control_interface.h"
#include "platform/foundation/darwin_bus_transport.h"

namespace hosts::control {
namespace {

// The bus's timeout in milliseconds, as GDBus takes it.
int busTimeout(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, G_MAXINT));
}

GVariant* argumentsOf(const std::optional<std::string>& argument) {
  return argument ? g_variant_new("(s)", argument->c_str()) : nullptr;
}

// One answer of the bus itself: a text or a number; none when it has none.
GVariant* askBus(GDBusConnection* connection, const char* method, const std::string& name, const char* type) {
  return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, g_variant_new("(s)", name.c_str()),
                                     G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
}

}  // namespace

namespace {

std::optional<std::uint32_t> askBusNumber(GDBusConnection* connection, const char* method, const std::string& name) {
  GVariant* reply = askBus(connection, method, name, "(u)");
  if (!reply) return std::nullopt;
  guint32 number = 0;
  g_variant_get(reply, "(u)", &number);
  g_variant_unref(reply);
  return number;
}

}  // namespace

std::optional<std::string> busOwnerOf(GDBusConnection* connection, const std::string& name) {
  GVariant* reply = askBus(connection, "GetNameOwner", name, "(s)");
  if (!reply) return std::nullopt;
  const gchar* unique = nullptr;
  g_variant_get(reply, "(&s)", &unique);
  std::string owner = unique;
  g_variant_unref(reply);
  return owner;
}

std::optional<std::uint32_t> busUserOf(GDBusConnection* connection, const std::string& name) {
  return askBusNumber(connection, "GetConnectionUnixUser", name);
}

std::optional<std::uint32_t> busProcessOf(GDBusConnection* connection, const std::string& name) {
  return askBusNumber(connection, "GetConnectionUnixProcessID", name);
}

std::string holderOf(GDBusConnection* connection, const std::string& name) {
  const auto uid = busUserOf(connection, name);
  const auto pid = busProcessOf(connection, name);
  std::string who = "a process of ";
  who += uid ? "uid " + std::to_string(*uid) : std::string("an unknown user");
  if (pid) who += " (pid " + std::to_string(*pid) + ")";
  return who;
}

// What replies and signals still in flight reach: the client, or nothing once it is gone.
struct HomeScreenClient::Link {
  HomeScreenClient* client;
  GCancellable* cancellable;
  std::function<void(const std::string&)> listener;
};

HomeScreenClient::HomeScreenClient(foundation::SessionBus& bus, const std::filesystem::path& root)
    : bus_(bus),
      root_(foundation::canonicalDeviceRoot(root)),
      busName_(busNameForRoot(root_)),
      link_(std::make_shared<Link>(Link{this, g_cancellable_new(), {}})) {}

HomeScreenClient::~HomeScreenClient() {
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.connection(), subscription_);
  link_->client = nullptr;
  link_->listener = nullptr;
  g_cancellable_cancel(link_->cancellable);
  g_object_unref(link_->cancellable);
}

HomeScreenClient::Answer HomeScreenClient::answerOf(void* replyPointer, void* errorPointer) const {
  auto* reply = static_cast<GVariant*>(replyPointer);
  auto* error = static_cast<GError*>(errorPointer);
  Answer answer;
  if (!reply) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    const std::string name = remote ? remote : "";
    g_free(remote);
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
      answer.error = "no home-screen host runs for " + root_;
    } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) || name == "org.freedesktop.DBus.Error.NoReply") {
      answer.error = kNotAnswering;
    } else {
      g_dbus_error_strip_remote_error(error);
      answer.error = error->message;
    }
    g_error_free(error);
    return answer;
  }
  if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(s)"))) {
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    answer.value = text;
  }
  g_variant_unref(reply);
  return answer;
}

std::optional<std::string> HomeScreenClient::trustedOwner(std::string* error) {
  const std::optional<std::string> found = busOwnerOf(bus_.connection(), busName_);
  if (!found) {
    *error = "no home-screen host runs for " + root_;
    return std::nullopt;
  }
  const std::string& owner = *found;
  if (owner == trusted_) return owner;
  // A bus that admits other users lets any of them take the name first: believe only our own user.
  const auto uid = busUserOf(bus_.connection(), owner);
  if (!uid || *uid != static_cast<std::uint32_t>(getuid())) {
    *error = "the bus name " + busName_ + " of " + root_ + " is held by " + holderOf(bus_.connection(), owner) +
             ", not by a home-screen host of this user; not believed";
    return std::nullopt;
  }
  trusted_ = owner;
  return owner;
}

HomeScreenClient::Answer HomeScreenClient::call(const std::string& method, std::optional<std::string> argument) {
  std::string refusal;
  const std::optional<std::string> owner = trustedOwner(&refusal);
  if (!owner) return Answer{refusal, {}};
  GError* error = nullptr;
  // To the owner checked, so the name cannot change hands in between. No auto-start: a host is
  // started by a person, never by the bus.
  GVariant* reply = g_dbus_connection_call_sync(bus_.connection(), owner->c_str(), kObjectPath, kInterface,
                                                method.c_str(), argumentsOf(argument), nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, busTimeout(timeout_), nullptr, &error);
  return answerOf(reply, error);
}

void HomeScreenClient::callAsync(const std::string& method, std::optional<std::string> argument,
                                 std::function<void(Answer)> done) {
  struct Request {
    std::shared_ptr<Link> link;
    std::function<void(Answer)> done;
  };
  std::string refusal;
  const std::optional<std::string> owner = trustedOwner(&refusal);
  if (!owner) return done(Answer{refusal, {}});
  foundation::ThreadDefaultContext onMainLoop(bus_.context());
  g_dbus_connection_call(
      bus_.connection(), owner->c_str(), kObjectPath, kInterface, method.c_str(), argumentsOf(argument), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, busTimeout(timeout_), link_->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!request->link->client) {
          if (reply) g_variant_unref(reply);
          if (error) g_error_free(error);
          return;
        }
        request->done(request->link->client->answerOf(reply, error));
      },
      new Request{link_, std::move(done)});
}

void HomeScreenClient::onEvent(std::function<void(const std::string&)> listener) {
  link_->listener = std::move(listener);
  if (subscription_) return;
  foundation::ThreadDefaultContext onMainLoop(bus_.context());
  // From the name's owner only: another process cannot speak for the host.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.connection(), busName_.c_str(), kInterface, kEventSignal, kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        auto* client = static_cast<HomeScreenClient*>(data);
        const Link& link = *client->link_;
        if (!link.listener || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
        // A unique name is never given again, so one found to be the host's own stays believed.
        if (sender != client->trusted_) {
          std::string ignored;
          if (const auto owner = client->trustedOwner(&ignored); !owner || *owner != sender) return;
        }
        const gchar* json = nullptr;
        g_variant_get(parameters, "(&s)", &json);
        link.listener(json);
      },
      // No destroy notification: GDBus queues it on the loop, which may never run again, and it does not
      // call back after the unsubscription on this thread, so the client itself is the callback's data.
      this, nullptr);
}

}  // namespace hosts::control
