/*
 * Checks one stored value against the table of preferences keys and words what is wrong with it as
 * lines for a person. settingFindings looks the key up, then branches on its kind; the helpers
 * above it each judge one form of value, such as a time, an interval or an album name. Album names
 * are compared with an AlbumShelf that the caller has read beforehand, so nothing here touches the
 * disk. An empty result means that there is nothing to say.
 */
#include "hosts/setting_checks/setting_findings.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "hosts/command_line/nearest_name.h"
#include "platform/foundation/time_of_day.h"
#include "preferences_file/keys.h"

namespace hosts::check {
namespace plist = foundation::plist;
using preferences_file::Key;
using preferences_file::Kind;

namespace {

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The %g form keeps six significant digits: 2.5 is shown as 2.5, but 1234567.0 as 1.23457e+06. The
// text is for messages only; comparisons use wholeNumber.
std::string numberText(const plist::Value& value) {
  if (const auto* i = value.get<std::int64_t>()) return std::to_string(*i);
  if (const auto* d = value.get<double>()) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", *d);
    return buffer;
  }
  if (const auto* b = value.get<bool>()) return *b ? "true" : "false";
  return "?";
}

// As the tweak reads a whole number: an integer, or a real's integer part, within 32 bits.
std::optional<std::int64_t> wholeNumber(const plist::Value& value) {
  std::optional<std::int64_t> n = value.asInteger();
  // Both limits are allowed: 2147483647 passes, while 2147483648 gives none, which settingFindings
  // then reports as a wrong type.
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return n;
}

// A time exactly as the tweak's "HH:mm" formatter writes it, so a moment of that text can match.
bool isTimeText(std::string_view text) {
  const std::optional<int> minutes = foundation::parseTimeOfDay(text);
  // A time of day is under 24 hours; anything else is no time, and would not fit the text either.
  if (!minutes || *minutes < 0 || *minutes >= 24 * 60) return false;
  // Writing the minutes back and comparing refuses a spelling that the parser accepts but the
  // formatter would not produce. A text read as 425 minutes passes only if it is exactly
  // timeOfDayText(425).
  return text == foundation::timeOfDayText(*minutes);
}

std::string choicesText(const Key& key) {
  std::string text;
  for (const auto& c : key.choices) {
    if (!text.empty()) text += ", ";
    text += std::to_string(preferences_file::valueOf(c.value)) + " (" + std::string(c.title) + ")";
  }
  return text;
}

std::string intervalRangeText() {
  return "whole seconds from " + std::to_string(preferences_file::kIntervalRange.min) + " to " +
         std::to_string(preferences_file::kIntervalRange.max);
}

// Takes a string of digits or an integer. Any other type returns early with its own message, while
// a string that is no number goes on with `seconds` empty and fails the range test below.
std::optional<std::string> intervalFinding(const Key& key, const plist::Value& value) {
  // std::get throws if the built-in value is not held as a 32-bit integer, so a key of this kind
  // must have one of that type in the table.
  const std::string instead = ": the tweak uses " + std::to_string(std::get<std::int32_t>(key.builtIn)) + " seconds instead";
  std::optional<std::int64_t> seconds;
  std::string shown;
  if (const auto* s = value.get<std::string>()) {
    shown = inQuotes(*s);
    // Ten digits make at most 9999999999, which fits a long long, so stoll cannot throw. Signs,
    // spaces and units fail the digit test: "-5", " 60" and "60s" all leave `seconds` empty, while
    // "0060" counts as 60.
    if (!s->empty() && s->size() <= 10 && s->find_first_not_of("0123456789") == std::string::npos) seconds = std::stoll(*s);
  } else if (const auto* i = value.get<std::int64_t>()) {
    shown = std::to_string(*i);
    seconds = *i;
  } else {
    return std::string(key.name) + " takes a string of whole seconds, not a " + std::string(typeName(value)) + instead;
  }
  if (!seconds || *seconds < preferences_file::kIntervalRange.min || *seconds > preferences_file::kIntervalRange.max) {
    return std::string(key.name) + " " + shown + " is no interval of " + intervalRangeText() + instead;
  }
  return std::nullopt;
}

// The order of the tests decides which reason is given: an unreadable photos folder first, then a
// found album, then an album folder that cannot be read, and only then a name that matches
// nothing.
std::optional<std::string> albumFinding(const Key& key, const std::string& album, const AlbumShelf& albums,
                                        FindingRules rules) {
  if (album.empty()) return std::nullopt;  // no album chosen: that screen is left alone
  const std::string head = std::string(key.name) + ": ";
  // A shelf with an error lists no albums, so without this test a good name would be reported as
  // misspelt.
  if (albums.error) return head + "no album " + inQuotes(album) + " can be found: " + *albums.error;
  if (std::optional<std::size_t> photos = albums.photosIn(album)) {
    // An album without photos is a finding only when the caller asks for it through FindingRules;
    // by default it passes.
    if (*photos == 0 && rules.emptyAlbums) return head + "the album " + inQuotes(album) + " holds no photo";
    return std::nullopt;
  }
  // Unreadable albums are missing from `names`, so this has to come before the message that no
  // such album exists.
  if (std::optional<std::string> why = albums.unreadableReason(album)) {
    return head + "the album " + inQuotes(album) + " cannot be read (" + *why + ")";
  }
  std::string text = head + "no album of the photos folder is named " + inQuotes(album);
  if (std::optional<std::string> near = nearestName(album, albums.names)) text += " (did you mean " + inQuotes(*near) + "?)";
  return text;
}

std::vector<std::string> keyNames() {
  std::vector<std::string> names;
  for (const Key& k : preferences_file::kKeys) names.emplace_back(k.name);
  return names;
}

}  // namespace

// The numbers follow the order of the alternatives in the value's storage variant. Reordering that
// variant would give wrong names here without an error, and an alternative added after the array
// would be called a dictionary.
std::string_view typeName(const plist::Value& value) {
  switch (value.storage().index()) {
    case 0: return "bool";
    case 1: return "int";
    case 2: return "real";
    case 3: return "string";
    case 4: return "date";
    case 5: return "data";
    case 6: return "array";
    default: return "dictionary";
  }
}

std::vector<std::string> settingFindings(std::string_view name, const plist::Value& value, const AlbumShelf& albums,
                                         FindingRules rules) {
  const Key* key = preferences_file::findKey(name);
  if (!key) {
    // Built at the first unknown key and kept for later calls, as the names come from the fixed
    // key table.
    static const std::vector<std::string> names = keyNames();
    std::string text = inQuotes(name) + " is not a preferences key: nothing reads it";
    if (std::optional<std::string> near = nearestName(name, names)) text += " (did you mean " + inQuotes(*near) + "?)";
    return {text};
  }
  const std::string keyName(key->name);
  auto wrongType = [&](std::string_view wanted) {
    return std::vector<std::string>{keyName + " takes " + std::string(wanted) + ", not a " + std::string(typeName(value)) +
                                    ": the tweak ignores it"};
  };
  switch (key->kind) {
    case Kind::Boolean:
      if (!value.asBool()) return wrongType("a bool");
      return {};
    case Kind::Integer:
    case Kind::Number: {
      // A real is judged by its integer part but shown as stored: against a range ending at 5, 5.9
      // counts as 5 and passes, while 6.5 is reported as 6.5.
      const std::optional<std::int64_t> n = wholeNumber(value);
      if (!n) return wrongType(key->kind == Kind::Integer ? "an int" : "a number");
      // A key with choices is settled inside this block, so a range on the same key would not be
      // looked at.
      if (!key->choices.empty()) {
        for (const auto& c : key->choices) {
          if (preferences_file::valueOf(c.value) == *n) return {};
        }
        return {keyName + " is " + numberText(value) + ", none of its choices " + choicesText(*key)};
      }
      if (key->range && (*n < key->range->min || *n > key->range->max)) {
        return {keyName + " is " + numberText(value) + ", outside its range " + std::to_string(key->range->min) +
                " to " + std::to_string(key->range->max)};
      }
      return {};
    }
    case Kind::Text: {
      const auto* album = value.get<std::string>();
      if (!album) return wrongType("a string");
      if (auto finding = albumFinding(*key, *album, albums, rules)) return {*finding};
      return {};
    }
    case Kind::TimeOfDay: {
      const auto* time = value.get<std::string>();
      if (!time) return wrongType("a string HH:MM");
      if (!isTimeText(*time)) return {keyName + " " + inQuotes(*time) + " is no time HH:MM: the tweak cannot read it"};
      return {};
    }
    case Kind::IntervalText:
      if (auto finding = intervalFinding(*key, value)) return {*finding};
      return {};
    case Kind::TextArray: {
      const auto* moments = value.get<plist::Array>();
      if (!moments) return wrongType("strings");
      std::vector<std::string> found;
      // Unlike the other kinds, a list can give several findings, one for each bad entry in list
      // order. An integer and the text "soon" beside one good time give two; an empty list gives
      // none.
      for (const plist::Value& entry : *moments) {
        const auto* text = entry.get<std::string>();
        if (!text) {
          found.push_back(keyName + ": an entry of type " + std::string(typeName(entry)) + " is no time: it never fires");
        } else if (!isTimeText(*text)) {
          found.push_back(keyName + ": " + inQuotes(*text) + " is no time HH:MM: it never fires");
        }
      }
      return found;
    }
  }
  return {};
}

}  // namespace hosts::check
