/*
 * Turns the shared key table into aligned plain text. keyTableText goes over the keys twice: first
 * to measure the widest name and built-in value, then to write one padded line per key, with the
 * small functions above it supplying the cells. It closes with the two reload notifications, so a
 * new key needs no change here unless it brings a new kind or mode.
 */
#include "hosts/check/key_table_text.h"

#include <algorithm>
#include <variant>

namespace hosts::check {
using preferences_file::Key;
using preferences_file::Kind;

// Several kinds share one script type: times and intervals are stored as strings, and only
// valuesText tells them apart.
std::string scriptType(Kind kind) {
  switch (kind) {
    case Kind::Boolean: return "bool";
    case Kind::Integer: return "int";
    case Kind::Number: return "real";
    case Kind::Text:
    case Kind::TimeOfDay:
    case Kind::IntervalText: return "string";
    case Kind::TextArray: return "strings";
  }
  return "?";
}

std::string builtInText(const Key& key) {
  // One overload per form a built-in value can take; all return std::string because std::visit
  // needs a single result type.
  struct Text {
    std::string operator()(std::monostate) const { return "(none)"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int32_t n) const { return std::to_string(n); }
    std::string operator()(std::string_view s) const { return std::string(s); }
  };
  return std::visit(Text{}, key.builtIn);
}

std::string valuesText(const Key& key) {
  // Choices come before the kind, so an integer key with choices lists them as "value = title" and
  // its range is not shown.
  if (!key.choices.empty()) {
    std::string text;
    for (const auto& c : key.choices) {
      if (!text.empty()) text += ", ";
      text += std::to_string(preferences_file::valueOf(c.value)) + " = " + std::string(c.title);
    }
    return text;
  }
  switch (key.kind) {
    case Kind::Boolean: return "true or false";
    case Kind::Integer:
    case Kind::Number:
      if (key.range) return std::to_string(key.range->min) + " to " + std::to_string(key.range->max);
      return "a number";
    case Kind::Text: return "an album name; none: that screen is not switched";
    case Kind::TimeOfDay: return "a time HH:MM (24-hour)";
    case Kind::IntervalText:
      // The parentheses are needed: + binds tighter than ?:, so without them the condition would
      // take in the text before it.
      return "whole seconds" +
             (key.range ? " from " + std::to_string(key.range->min) + " to " + std::to_string(key.range->max) : "") +
             "; anything else counts as the built-in value";
    case Kind::TextArray: return "times HH:MM, each a moment to switch at";
  }
  return "";
}

std::string_view reloadNotification(const Key& key) {
  return key.mode == preferences_file::Mode::Lumiroll ? preferences_file::kReloadLumirollNotification
                                                      : preferences_file::kReloadTempovueNotification;
}

std::string keyTableText() {
  // The starting widths are the lengths of the headings KEY and BUILT-IN, so a column is not
  // narrower than its heading.
  std::size_t nameWidth = 3, builtInWidth = 8;
  for (const Key& k : preferences_file::kKeys) {
    nameWidth = std::max(nameWidth, k.name.size());
    builtInWidth = std::max(builtInWidth, builtInText(k).size());
  }
  auto pad = [](std::string text, std::size_t width) {
    // Taking the larger size means resize can only lengthen a cell, never cut it. The extra 2 is
    // the gap between columns: "int" at width 7 becomes 9 characters.
    text.resize(std::max(text.size(), width) + 2, ' ');
    return text;
  };
  std::string text = "The preferences file " + std::string(preferences_file::kPath) + ", key by key.\n" +
                     "TYPE is how a script's `set KEY TYPE VALUE` writes it; MODE says which reload reads it.\n\n";
  text += pad("KEY", nameWidth) + pad("TYPE", 7) + pad("BUILT-IN", builtInWidth) + pad("MODE", 8) + "VALUES\n";
  for (const Key& k : preferences_file::kKeys) {
    // The widths must match the heading line above. The fixed ones fit their longest texts: 7 for
    // "strings", 8 for either mode name.
    text += pad(std::string(k.name), nameWidth) + pad(scriptType(k.kind), 7) + pad(builtInText(k), builtInWidth) +
            pad(k.mode == preferences_file::Mode::Lumiroll ? "Lumiroll" : "Tempovue", 8) + valuesText(k) + "\n";
  }
  text += "\nA change is read once its mode's reload is posted:\n"
          "  Lumiroll: " + std::string(preferences_file::kReloadLumirollNotification) + "\n" +
          "  Tempovue: " + std::string(preferences_file::kReloadTempovueNotification) + "\n";
  return text;
}

}  // namespace hosts::check
