// The hosts' output: one JSON object per line, each with "t" (the local time of the run loop,
// "YYYY-MM-DDTHH:MM:SS") and "event", then the event's own fields in the order given.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"

namespace hosts {

using Json = nlohmann::ordered_json;

class EventStream {
 public:
  EventStream(std::ostream& out, std::function<foundation::TimePoint()> clock) : out_(out), clock_(std::move(clock)) {}
  // Prints {"t": ..., "event": name, ...fields}; fields must be an object (or null for none).
  void emit(const std::string& name, const Json& fields = Json::object());
  // Sees each line as it is printed (the control object passes them on over the bus).
  void addListener(std::function<void(const Json& line)> listener) { listeners_.push_back(std::move(listener)); }

 private:
  std::ostream& out_;
  std::function<foundation::TimePoint()> clock_;
  std::vector<std::function<void(const Json&)>> listeners_;
};

}  // namespace hosts
