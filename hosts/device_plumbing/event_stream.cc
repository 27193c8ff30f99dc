#include "hosts/device_plumbing/event_stream.h"

#include "platform/foundation/time_of_day.h"

namespace hosts {

void EventStream::emit(const std::string& name, const Json& fields) {
  Json line = Json::object();
  line["t"] = foundation::localTimestamp(clock_());
  line["event"] = name;
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) line[key] = value;
  }
  // Texts come from files and photo folders unchanged; replace invalid UTF-8 rather than fail.
  out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  out_.flush();
  for (const auto& listener : listeners_) listener(line);
}

}  // namespace hosts
