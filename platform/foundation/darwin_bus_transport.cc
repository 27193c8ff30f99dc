#include "platform/foundation/darwin_bus_transport.h"

#include <gio/gio.h>

#include <system_error>
#include <utility>

namespace foundation {

std::string canonicalDeviceRoot(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::canonical(root, ec);
  if (ec) resolved = std::filesystem::absolute(root, ec).lexically_normal();
  return resolved.string();
}

DarwinBusTransport::DarwinBusTransport(DarwinNotifyCenter& center, SessionBus& bus, const std::filesystem::path& root,
                                       DarwinBusNames names)
    : center_(center),
      bus_(bus),
      names_(std::move(names)),
      root_(canonicalDeviceRoot(root)),
      ownName_(bus.uniqueName()),
      gate_(bus) {
  ThreadDefaultContext onMainLoop(bus_.context());
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.connection(), nullptr, names_.interface.c_str(), kNotifySignal, names_.objectPath.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        auto* transport = static_cast<DarwinBusTransport*>(data);
        if (!sender || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return;
        const gchar* root = nullptr;
        const gchar* name = nullptr;
        g_variant_get(parameters, "(&s&s)", &root, &name);
        transport->received(sender, root, name);
      },
      // No destroy notification: GDBus queues it on the loop, which may never run again, and it does not
      // call back after the unsubscription on this thread, so the transport itself is the callback's data.
      this, nullptr);
  center_.setTransport(this);
}

DarwinBusTransport::~DarwinBusTransport() {
  center_.setTransport(nullptr);
  g_dbus_connection_signal_unsubscribe(bus_.connection(), subscription_);
}

void DarwinBusTransport::send(const std::string& name) {
  // Sent to no one in particular: every connection that subscribed hears it.
  g_dbus_connection_emit_signal(bus_.connection(), nullptr, names_.objectPath.c_str(), names_.interface.c_str(), kNotifySignal,
                                g_variant_new("(ss)", root_.c_str(), name.c_str()), nullptr);
}

void DarwinBusTransport::received(const std::string& sender, const std::string& root, const std::string& name) {
  // Our own posts were delivered when they were made.
  if (sender == ownName_ || root != root_ || name.empty()) return;
  gate_.check(sender, [this, name](bool sameUser) {
    if (sameUser) center_.deliver(name);
  });
}

}  // namespace foundation
