// Conversions of a value to the kinds the settings hold, and the one form of an integer.
#include <cmath>
#include <limits>

#include "platform/foundation/plist.h"

namespace foundation::plist {

Value Value::integer(Int128 i) {
  if (i >= std::numeric_limits<std::int64_t>::min() && i <= std::numeric_limits<std::int64_t>::max()) {
    return Value(static_cast<std::int64_t>(i));
  }
  Value v;
  v.storage_ = WideInteger{i};
  return v;
}

Value::~Value() {
  auto hasChildren = [](const Storage& s) {
    if (const auto* a = std::get_if<Array>(&s)) return !a->empty();
    if (const auto* d = std::get_if<Dictionary>(&s)) return !d->empty();
    return false;
  };
  if (!hasChildren(storage_)) return;
  // Children move to a heap list before they die, each with its own children moved out first, so
  // no destructor below this one has anything nested left to free.
  std::vector<Value> pending;
  auto takeChildren = [&pending](Storage& s) {
    if (auto* a = std::get_if<Array>(&s)) {
      for (Value& item : *a) pending.push_back(std::move(item));
      a->clear();
    } else if (auto* d = std::get_if<Dictionary>(&s)) {
      for (auto& entry : *d) pending.push_back(std::move(entry.second));
      d->clear();
    }
  };
  takeChildren(storage_);
  while (!pending.empty()) {
    Value last = std::move(pending.back());
    pending.pop_back();
    takeChildren(last.storage_);
  }
}

std::optional<double> Value::asNumber() const {
  if (const auto* b = get<bool>()) return *b ? 1.0 : 0.0;
  if (const auto* i = get<std::int64_t>()) return static_cast<double>(*i);
  if (const auto* d = get<double>()) return *d;
  if (const auto* w = get<WideInteger>()) return static_cast<double>(w->value);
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
  return std::nullopt;  // a WideInteger lies beyond the range by its definition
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
  if (get<WideInteger>()) return true;
  return std::nullopt;
}

}  // namespace foundation::plist
