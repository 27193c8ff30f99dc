/*
 * Maps the device view's method names onto calls of the home-screen client and unpacks its
 * answers, where a set error means failure.
 */
#include "hosts/settings_web/bus_device_control.h"

namespace hosts::web {

std::optional<std::string> BusDeviceControl::call(const std::string& method, const std::string& listener) {
  control::HomeScreenClient::Answer answer;
  if (method == "Lock") {
    answer = client_.lock();
  } else if (method == "Unlock") {
    answer = client_.unlock();
  } else if (method == "Legibility") {
    answer = client_.legibility();
  } else if (method == "Activator") {
    // Only this method uses `listener`; the others ignore it.
    answer = client_.activator(listener);
  } else {
    return "unknown control method '" + method + "'";
  }
  return answer.error;
}

std::optional<std::string> BusDeviceControl::status(std::string* why) {
  control::HomeScreenClient::Answer answer = client_.status();
  // The error is tested first, so a value is handed on only from an answer without one.
  if (answer.error) {
    *why = *answer.error;
    return std::nullopt;
  }
  return answer.value;
}

}  // namespace hosts::web
