// Conversions of a value to the kinds the settings hold.
#include <cmath>
#include <limits>

#include "platform/foundation/plist.h"

namespace foundation::plist {

std::optional<double> Value::asNumber() const {
  if (const auto* b = get<bool>()) return *b ? 1.0 : 0.0;
  if (const auto* i = get<std::int64_t>()) return static_cast<double>(*i);
  if (const auto* d = get<double>()) return *d;
  return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const {
  if (const auto* b = get<bool>()) return *b ? 1 : 0;
  if (const auto* i = get<std::int64_t>()) return *i;
  if (const auto* d = get<double>()) {
    const double t = std::trunc(*d);
    // -2^63 is exact as a double; 2^63 is the first value beyond the range.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(t);
  }
  return std::nullopt;
}

std::optional<std::int32_t> Value::asInt32() const {
  const std::optional<std::int64_t> whole = asInteger();
  if (!whole || *whole < std::numeric_limits<std::int32_t>::min() || *whole > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*whole);
}

std::optional<bool> Value::asBool() const {
  if (const auto* b = get<bool>()) return *b;
  if (const auto* i = get<std::int64_t>()) return *i != 0;
  if (const auto* d = get<double>()) return *d != 0;  // not-a-number is not zero
  return std::nullopt;
}

}  // namespace foundation::plist
