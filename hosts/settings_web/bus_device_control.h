// The device view's reach to the home-screen host: its control object on the session bus, through
// the control client.
#pragma once

#include <filesystem>

#include "hosts/control/home_screen_client.h"
#include "hosts/settings_web/device_control.h"

namespace hosts::web {

class BusDeviceControl final : public DeviceControl {
 public:
  // `bus` must outlive the object.
  BusDeviceControl(foundation::SessionBus& bus, const std::filesystem::path& root) : client_(bus, root) {}

  // Both wait for the host's answer (a lock answers once its switch has run).
  std::optional<std::string> call(const std::string& method, const std::string& listener) override;
  std::optional<std::string> status(std::string* why) override;
  void onEvent(std::function<void(const std::string& json)> event) override { client_.onEvent(std::move(event)); }

 private:
  control::HomeScreenClient client_;
};

}  // namespace hosts::web
