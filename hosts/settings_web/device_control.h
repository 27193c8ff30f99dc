// What the device view asks of the home-screen host of its device root: its control calls, its
// status, and the events it prints. The real part talks to the host's control object on the bus.
// Every answer comes later, on the main loop, so a host that is slow or stopped holds up no other
// request.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace hosts::web {

class DeviceControl {
 public:
  virtual ~DeviceControl() = default;
  // `method` is one of Lock, Unlock, Legibility, Activator (with `listener`). `done` gets the error
  // text (no host runs, the host refused), or none.
  virtual void call(const std::string& method, const std::string& listener,
                    std::function<void(std::optional<std::string> error)> done) = 0;
  // `done` gets the host's status as JSON text, or none with the reason.
  virtual void status(std::function<void(std::optional<std::string> json, std::string why)> done) = 0;
  // Sees each JSON event line the host prints, on the main thread.
  virtual void onEvent(std::function<void(const std::string& json)> event) = 0;
};

}  // namespace hosts::web
