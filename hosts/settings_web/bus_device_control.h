// The device view's reach to the home-screen host: its control object on the session bus, through
// the control client's asynchronous calls.
#pragma once

#include <chrono>
#include <filesystem>

#include "hosts/control_client/home_screen_client.h"
#include "hosts/settings_web/device_control.h"

namespace hosts::web {

class BusDeviceControl final : public DeviceControl {
 public:
  // `bus` must outlive the object. A call gives up after `timeout`.
  BusDeviceControl(foundation::SessionBus& bus, const std::filesystem::path& root, std::chrono::milliseconds timeout)
      : client_(bus, root) {
    client_.setTimeout(timeout);
  }

  void call(const std::string& method, const std::string& listener,
            std::function<void(std::optional<std::string> error)> done) override;
  void status(std::function<void(std::optional<std::string> json, std::string why)> done) override;
  void onEvent(std::function<void(const std::string& json)> event) override { client_.onEvent(std::move(event)); }

 private:
  control::HomeScreenClient client_;
};

}  // namespace hosts::web
