// What the device view asks of the home-screen host of its device root: its control calls, its
// status, and the events it prints. The real part talks to the host's control object on the bus.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace hosts::web {

class DeviceControl {
 public:
  virtual ~DeviceControl() = default;
  // `method` is one of Lock, Unlock, Legibility, Activator (with `listener`). The error text (no
  // host runs, the host refused), or none.
  virtual std::optional<std::string> call(const std::string& method, const std::string& listener) = 0;
  // The host's status as JSON text, or none with the reason in `why`.
  virtual std::optional<std::string> status(std::string* why) = 0;
  // Sees each JSON event line the host prints, on the main thread.
  virtual void onEvent(std::function<void(const std::string& json)> event) = 0;
};

}  // namespace hosts::web
