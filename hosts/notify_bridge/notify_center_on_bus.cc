#include "hosts/notify_bridge/notify_center_on_bus.h"

#include <glib.h>

namespace hosts::control {

std::unique_ptr<NotifyCenterOnBus> NotifyCenterOnBus::join(foundation::DarwinNotifyCenter& center,
                                                           const std::filesystem::path& root, GMainContext* context,
                                                           std::string* error, const std::string& address) {
  std::unique_ptr<NotifyCenterOnBus> joined(new NotifyCenterOnBus);
  if (!context) context = joined->ownContext_ = g_main_context_new();
  joined->bus_ = foundation::SessionBus::connect(context, address, error);
  if (!joined->bus_) return nullptr;
  joined->transport_ =
      std::make_unique<foundation::DarwinBusTransport>(center, *joined->bus_, foundation::canonicalDeviceRoot(root));
  return joined;
}

NotifyCenterOnBus::~NotifyCenterOnBus() {
  transport_.reset();
  bus_.reset();
  if (ownContext_) g_main_context_unref(ownContext_);
}

}  // namespace hosts::control
