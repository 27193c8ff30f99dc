/*
 * Exports an object on the session bus from introspection XML, hands its method calls to a
 * handler, emits its signals and requests or releases bus names. GDBus passes a call to
 * methodCall(), which wraps it in an Invocation for the handler to answer at once or to keep for
 * later. An answer takes the pointer out of the Invocation, so a second one does nothing. An
 * Invocation destroyed with its pointer still set replies with an error, which spares the caller a
 * wait until its timeout.
 */
#include "platform/foundation/bus_object.h"

#include <gio/gio.h>

#include <utility>

#include "platform/foundation/bus_calls.h"

namespace foundation {
namespace {

// DBUS_NAME_FLAG_DO_NOT_QUEUE and the RequestName answer for a name now ours.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

}  // namespace

BusObject::Invocation::Invocation(GDBusMethodInvocation* invocation) : invocation_(invocation) {}

// Leaves the source empty, so that just one of the two replies.
BusObject::Invocation::Invocation(Invocation&& other) noexcept : invocation_(std::exchange(other.invocation_, nullptr)) {}

BusObject::Invocation& BusObject::Invocation::operator=(Invocation&& other) noexcept {
  if (this != &other) {
    // The call held so far is failed before it is replaced; otherwise its caller would get no
    // reply.
    if (invocation_) fail("org.freedesktop.DBus.Error.Failed", "the call was dropped unanswered");
    invocation_ = std::exchange(other.invocation_, nullptr);
  }
  return *this;
}

BusObject::Invocation::~Invocation() {
  if (invocation_) fail("org.freedesktop.DBus.Error.Failed", "the call was dropped unanswered");
}

std::string BusObject::Invocation::sender() const {
  // The sender, the method and the arguments can be read only before answering; afterwards these
  // accessors return empty values.
  const gchar* sender = invocation_ ? g_dbus_method_invocation_get_sender(invocation_) : nullptr;
  return sender ? sender : "";
}

std::string BusObject::Invocation::method() const {
  return invocation_ ? g_dbus_method_invocation_get_method_name(invocation_) : "";
}

std::size_t BusObject::Invocation::argumentCount() const {
  return invocation_ ? g_variant_n_children(g_dbus_method_invocation_get_parameters(invocation_)) : 0;
}

std::string BusObject::Invocation::text(std::size_t index) const {
  // Also covers an answered call, whose count is 0, so the null invocation is not touched below.
  if (index >= argumentCount()) return {};
  GVariant* argument = g_variant_get_child_value(g_dbus_method_invocation_get_parameters(invocation_), index);
  std::string text;
  // An argument of another type yields an empty text, which the caller cannot tell from an empty
  // string.
  if (g_variant_is_of_type(argument, G_VARIANT_TYPE_STRING)) {
    gsize length = 0;
    const gchar* bytes = g_variant_get_string(argument, &length);
    text.assign(bytes, length);
  }
  g_variant_unref(argument);
  return text;
}

void BusObject::Invocation::answer() {
  // Null stands for an empty result, so this suits methods without out arguments. The member is
  // cleared because GDBus consumes the invocation.
  if (invocation_) g_dbus_method_invocation_return_value(std::exchange(invocation_, nullptr), nullptr);
}

void BusObject::Invocation::answer(const std::string& text) {
  if (invocation_) {
    g_dbus_method_invocation_return_value(std::exchange(invocation_, nullptr), g_variant_new("(s)", text.c_str()));
  }
}

// errorName has to be a valid D-Bus error name, such as "org.freedesktop.DBus.Error.Failed".
void BusObject::Invocation::fail(const std::string& errorName, const std::string& message) {
  if (invocation_) {
    g_dbus_method_invocation_return_dbus_error(std::exchange(invocation_, nullptr), errorName.c_str(),
                                               message.c_str());
  }
}

struct BusObject::Impl {
  // Kept for the object's lifetime, since emit() looks up signals in it.
  GDBusNodeInfo* node = nullptr;
  // 0 while nothing is registered. ~BusObject undoes the registration, as that needs the bus
  // connection.
  guint registration = 0;
  ~Impl() {
    if (node) g_dbus_node_info_unref(node);
  }
};

namespace {

void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                GDBusMethodInvocation* invocation, gpointer data) {
  // GDBus checked the method and its arguments against the introspection data.
  (*static_cast<BusObject::Handler*>(data))(BusObject::Invocation(invocation));
}

// The empty slots are those for reading and writing properties, which are not served.
const GDBusInterfaceVTable kVTable = {methodCall, nullptr, nullptr, {}};

}  // namespace

BusObject::BusObject(SessionBus& bus, std::string path, Handler handler)
    : bus_(bus), path_(std::move(path)), handler_(std::move(handler)), impl_(std::make_unique<Impl>()) {}

std::unique_ptr<BusObject> BusObject::exportObject(SessionBus& bus, const std::string& path,
                                                   const char* introspectionXml, Handler handler, std::string* error) {
  // Created first so that handler_ has its final address before it is registered. On an early
  // return the destructor finds no registration and just frees the description.
  std::unique_ptr<BusObject> object(new BusObject(bus, path, std::move(handler)));
  GError* failure = nullptr;
  object->impl_->node = g_dbus_node_info_new_for_xml(introspectionXml, &failure);
  // XML such as "<node/>" parses without error yet has no interface; failure is then null and the
  // fixed text is used.
  if (!object->impl_->node || !object->impl_->node->interfaces || !object->impl_->node->interfaces[0]) {
    *error = std::string("the interface's description does not read: ") +
             (failure ? failure->message : "it describes no interface");
    if (failure) g_error_free(failure);
    return nullptr;
  }
  // Further interfaces in the XML are not exported.
  GDBusInterfaceInfo* interface = object->impl_->node->interfaces[0];
  object->interface_ = interface->name;
  // Fixes where the handler runs: GDBus delivers calls on the context that is thread-default
  // during registration.
  ThreadDefaultContext onMainLoop(bus.context());
  // No free function: the handler lives in the object, which unregisters before it goes.
  object->impl_->registration = g_dbus_connection_register_object(bus.connection(), path.c_str(), interface, &kVTable,
                                                                  &object->handler_, nullptr, &failure);
  // An id of 0 means failure, for example when the path already has this interface.
  if (!object->impl_->registration) {
    *error = failure->message;
    g_error_free(failure);
    return nullptr;
  }
  return object;
}

BusObject::~BusObject() {
  // Runs before the members are destroyed, so handler_ still exists while it is registered.
  if (impl_->registration) g_dbus_connection_unregister_object(bus_.connection(), impl_->registration);
}

// Sends nothing and returns false unless the texts fit the described signal: for one with two "s"
// arguments, a single text is refused.
bool BusObject::emit(const std::string& name, const std::vector<std::string>& texts) {
  GDBusSignalInfo* signal = g_dbus_interface_info_lookup_signal(impl_->node->interfaces[0], name.c_str());
  if (!signal) return false;
  std::size_t count = 0;
  // args may be null for a signal without arguments, which leaves the count at 0.
  for (GDBusArgInfo** arg = signal->args; arg && *arg; ++arg, ++count) {
    if (g_strcmp0((*arg)->signature, "s") != 0) return false;
  }
  if (count != texts.size()) return false;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_TUPLE);
  for (const std::string& text : texts) g_variant_builder_add(&builder, "s", text.c_str());
  // The null destination makes this a broadcast to whoever subscribed.
  return g_dbus_connection_emit_signal(bus_.connection(), nullptr, path_.c_str(), interface_.c_str(), name.c_str(),
                                       g_variant_builder_end(&builder), nullptr);
}

NameRequest requestBusName(SessionBus& bus, const std::string& name, std::string* error) {
  // Blocks for up to 25 s. Without kDoNotQueue the bus could queue the request and hand over the
  // name later, after this function had reported Held.
  const BusCalls::Reply reply =
      busCallNow(bus.connection(), {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue), "(u)",
                                    std::chrono::milliseconds(25000)});
  if (!reply.value) {
    *error = "cannot take the name " + name + ": " + reply.errorMessage;
    return NameRequest::Failed;
  }
  guint32 answer = 0;
  g_variant_get(reply.value, "(u)", &answer);
  // With queuing ruled out, a name owned by another connection is answered with 3, which becomes
  // Held.
  return answer == kPrimaryOwner ? NameRequest::Taken : NameRequest::Held;
}

// Waits for the bus's answer but drops it, so a failed release goes unreported.
void releaseBusName(SessionBus& bus, const std::string& name) {
  busCallNow(bus.connection(), {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                                g_variant_new("(s)", name.c_str()), nullptr, std::chrono::milliseconds(25000)});
}

}  // namespace foundation
