/*
 * Ties a notify center to the bus through a DarwinBusTransport, over a connection either opened
 * here or lent by the host.
 */
#include "hosts/notify_bridge/notify_center_on_bus.h"

#include <glib.h>

namespace hosts::control {

std::unique_ptr<NotifyCenterOnBus> NotifyCenterOnBus::join(foundation::DarwinNotifyCenter& center,
                                                           const std::filesystem::path& root, GMainContext* context,
                                                           std::string* error, const std::string& address) {
  std::unique_ptr<NotifyCenterOnBus> joined(new NotifyCenterOnBus);
  // Only a context made here is kept in ownContext_, so the destructor never releases one that the
  // caller passed in.
  if (!context) context = joined->ownContext_ = g_main_context_new();
  joined->ownBus_ = foundation::SessionBus::connect(context, address, error);
  // Dropping the half-built object runs the destructor, which copes with the missing transport and
  // still releases an own context.
  if (!joined->ownBus_) return nullptr;
  joined->transport_ = std::make_unique<foundation::DarwinBusTransport>(center, *joined->ownBus_, root, kNotifyBusNames);
  return joined;
}

std::unique_ptr<NotifyCenterOnBus> NotifyCenterOnBus::over(foundation::DarwinNotifyCenter& center,
                                                           foundation::SessionBus& bus,
                                                           const std::filesystem::path& root) {
  std::unique_ptr<NotifyCenterOnBus> joined(new NotifyCenterOnBus);
  joined->transport_ = std::make_unique<foundation::DarwinBusTransport>(center, bus, root, kNotifyBusNames);
  return joined;
}

NotifyCenterOnBus::~NotifyCenterOnBus() {
  // The reverse of the order in join: the transport uses the bus, and the bus was connected on the
  // context. Left to the members' own destruction, both would go after the unref below.
  transport_.reset();
  ownBus_.reset();
  if (ownContext_) g_main_context_unref(ownContext_);
}

}  // namespace hosts::control
