/*
 * Translates typed text into the input a row's control understands, choosing by the row's cell
 * type. It keeps no state, and a refusal is an empty result with the reason written to `why`,
 * which may be null.
 */
#include "hosts/settings_app/typed_input.h"

#include <cstdio>

#include "hosts/command_line/bool_words.h"

namespace hosts::settings_app {
namespace {

// A stored value as a person would type it.
std::string valueText(const preferences::Value& v) {
  if (const auto* i = v.get<std::int64_t>()) return std::to_string(*i);
  if (const auto* s = v.get<std::string>()) return *s;
  // Six significant digits without trailing zeros: a stored 2.0 is matched by typing "2", and 0.5
  // by "0.5".
  if (const auto* d = v.get<double>()) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", *d);
    return buffer;
  }
  if (const auto* b = v.get<bool>()) return *b ? "true" : "false";
  return "?";
}

}  // namespace

std::optional<std::string> controlInputFor(const preferences::Specifier& row, std::string_view typed, std::string* why) {
  switch (row.cellType()) {
    case preferences::CellType::Switch:
      if (std::optional<bool> b = parseBoolWord(typed)) return std::string(*b ? "on" : "off");
      if (why) *why = "a switch takes " + std::string(kBoolWords) + ", not '" + std::string(typed) + "'";
      return std::nullopt;
    case preferences::CellType::LinkList: {
      const auto& titles = row.titles();
      const auto& values = row.values();
      // Titles are tried before values. With titles "1", "2" and values 2, 1, typing "1" picks the
      // first entry, although the second one stores 1.
      for (const std::string& t : titles) {
        if (t == typed) return t;
      }
      // Stops at the shorter of the two lists, so a value without a title is not offered.
      for (std::size_t i = 0; i < values.size() && i < titles.size(); ++i) {
        if (valueText(values[i]) == typed) return titles[i];
      }
      std::string list;
      for (std::size_t i = 0; i < values.size() && i < titles.size(); ++i) {
        list += (list.empty() ? "" : ", ") + std::string("'") + titles[i] + "' (" + valueText(values[i]) + ")";
      }
      if (why) *why = "the list has no entry titled or valued '" + std::string(typed) + "'; it takes " + list;
      return std::nullopt;
    }
    default:
      return std::string(typed);
  }
}

}  // namespace hosts::settings_app
