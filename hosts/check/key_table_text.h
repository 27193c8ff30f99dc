// The preferences key table for a person, made from the shared key table so it cannot drift:
// `lumiroll keys`.
#pragma once

#include <string>

#include "preferences_file/keys.h"

namespace hosts::check {

// How a script's `set` writes a value of that kind: "bool", "int", "real", "string", "strings".
std::string scriptType(preferences_file::Kind kind);
// The key's built-in value as text; "(none)" when it has none.
std::string builtInText(const preferences_file::Key& key);
// What the key's values mean: its choices, its range, or its kind's shape.
std::string valuesText(const preferences_file::Key& key);
// The notification that has the tweak read the key.
std::string_view reloadNotification(const preferences_file::Key& key);

// The whole table: one line per key, then which notification reloads which keys.
std::string keyTableText();

}  // namespace hosts::check
