/*
 * Each conversion probes the held type with `get`, which yields null on a mismatch, and falls
 * through to none when no probe fits. Stored digits and stored integers take separate paths to an
 * interval but both end in `validInterval`, so they share one range. Nothing here keeps state.
 */
#include "tweak/runtime/conversions.h"

#include <cmath>
#include <limits>

namespace tweak {
namespace plist = foundation::plist;
namespace {

// Held in 64 bits so that a stored integer is compared before it is narrowed.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::optional<std::int32_t> validInterval(std::int64_t seconds) {
  if (seconds < 1 || seconds > kInt32Max) return std::nullopt;
  return static_cast<std::int32_t>(seconds);
}

}  // namespace

std::optional<bool> truthOf(const plist::Value& value) {
  if (const bool* b = value.get<bool>()) return *b;
  if (const std::int64_t* i = value.get<std::int64_t>()) return *i != 0;
  if (const double* d = value.get<double>()) return *d != 0.0;
  return std::nullopt;
}

std::optional<std::int32_t> int32Of(const plist::Value& value) {
  if (const bool* b = value.get<bool>()) return *b ? 1 : 0;
  if (const std::int64_t* i = value.get<std::int64_t>()) {
    if (*i < kInt32Min || *i > kInt32Max) return std::nullopt;
    return static_cast<std::int32_t>(*i);
  }
  if (const double* d = value.get<double>()) {
    // A NaN compares false with both bounds, so it would pass the range check below and reach a
    // cast that is undefined for it.
    if (std::isnan(*d)) return std::nullopt;
    // Cutting the fraction first lets 2147483647.5 through as 2147483647. An infinity stays
    // infinite and fails the range check.
    const double whole = std::trunc(*d);
    if (whole < static_cast<double>(kInt32Min) || whole > static_cast<double>(kInt32Max)) return std::nullopt;
    return static_cast<std::int32_t>(whole);
  }
  return std::nullopt;
}

std::optional<std::string> textOf(const plist::Value& value) {
  if (const std::string* s = value.get<std::string>()) return *s;
  return std::nullopt;
}

std::optional<std::vector<std::string>> textArrayOf(const plist::Value& value) {
  const plist::Array* array = value.get<plist::Array>();
  if (!array) return std::nullopt;
  std::vector<std::string> texts;
  for (const plist::Value& entry : *array) {
    if (const std::string* s = entry.get<std::string>()) texts.push_back(*s);
  }
  return texts;
}

std::optional<std::int32_t> parseIntervalText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t seconds = 0;
  for (char c : text) {
    // One sign, space or point refuses the whole text. Leading zeros pass, so "007" gives 7.
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    if (seconds > kInt32Max) return std::nullopt;  // stop before the sum can overflow
  }
  // Only a zero such as "0" or "000" can still be refused here.
  return validInterval(seconds);
}

std::optional<std::int32_t> intervalOf(const plist::Value& value) {
  if (const std::string* s = value.get<std::string>()) return parseIntervalText(*s);
  if (const std::int64_t* i = value.get<std::int64_t>()) return validInterval(*i);
  return std::nullopt;
}

}  // namespace tweak
