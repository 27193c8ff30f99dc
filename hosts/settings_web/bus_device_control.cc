/*
 * Passes the device view's requests to the control client and turns each answer into the
 * callback's form: an error or none for a call, JSON or a reason for a status.
 */
#include "hosts/settings_web/bus_device_control.h"

namespace hosts::web {

void BusDeviceControl::call(const std::string& method, const std::string& listener,
                            std::function<void(std::optional<std::string> error)> done) {
  // Other names are refused here and never reach the bus.
  if (method != "Lock" && method != "Unlock" && method != "Legibility" && method != "Activator")
    return done("unknown control method '" + method + "'");
  std::optional<std::string> argument;
  // The listener is sent with Activator alone; for the other methods it is ignored.
  if (method == "Activator") argument = listener;
  client_.callAsync(method, argument, [done = std::move(done)](control::HomeScreenClient::Answer answer) {
    done(answer.error);
  });
}

void BusDeviceControl::status(std::function<void(std::optional<std::string> json, std::string why)> done) {
  client_.callAsync("Status", std::nullopt, [done = std::move(done)](control::HomeScreenClient::Answer answer) {
    if (answer.error) return done(std::nullopt, *answer.error);
    done(answer.value, "");
  });
}

}  // namespace hosts::web
