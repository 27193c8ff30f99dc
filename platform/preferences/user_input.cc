/*
 * Turns the text a user typed or chose into the value meant for a row's setter, according to the
 * cell type. Refusals go through fail, which records the reason and returns no value. The row is
 * only read; calling the setter is left to the caller.
 */
#include "platform/preferences/user_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace preferences {
namespace {

std::optional<double> numberProperty(const Specifier& row, std::string_view key) {
  const Value* v = row.valueProperty(key);
  if (!v) return std::nullopt;
  if (const auto* i = v->get<std::int64_t>()) return static_cast<double>(*i);
  if (const auto* d = v->get<double>()) return *d;
  return std::nullopt;
}

std::optional<double> parseNumber(std::string_view text) {
  double out = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  // The end check refuses trailing text such as "12x". from_chars accepts "nan", which would pass
  // through the later max and min unchanged, hence the finite check.
  if (ec != std::errc() || p != end || !std::isfinite(out)) return std::nullopt;
  return out;
}

std::optional<Value> fail(std::string* why, std::string text) {
  // `why` may be null, and it is left untouched on success.
  if (why) *why = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<Value> valueForUserInput(const Specifier& row, std::string_view input, std::string* why) {
  switch (row.cellType()) {
    case CellType::Switch:
      if (input == "on") return Value(true);
      if (input == "off") return Value(false);
      return fail(why, "a switch takes on or off, not '" + std::string(input) + "'");
    case CellType::Slider: {
      std::optional<double> n = parseNumber(input);
      if (!n) return fail(why, "a slider takes a number, not '" + std::string(input) + "'");
      // The thumb cannot leave the track.
      if (auto lo = numberProperty(row, "min")) n = std::max(*n, *lo);
      // Applied last, so "max" wins if the bounds cross; an unset bound leaves its side open.
      if (auto hi = numberProperty(row, "max")) n = std::min(*n, *hi);
      return Value(*n);
    }
    case CellType::LinkList: {
      const auto& titles = row.titles();
      auto it = std::find(titles.begin(), titles.end(), input);
      const auto index = static_cast<std::size_t>(it - titles.begin());
      // Both tests are needed: with two titles and three values, an unknown title gives index 2,
      // which is still inside values().
      if (it == titles.end() || index >= row.values().size())
        return fail(why, "the list has no entry titled '" + std::string(input) + "'");
      return row.values()[index];
    }
    case CellType::EditText:
      return Value(std::string(input));
    default:
      return fail(why, "the row edits no value");
  }
}

}  // namespace preferences
