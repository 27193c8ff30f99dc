// How the reloads turn a property-list value into a snapshot field. Each returns none when the value
// cannot be read as that field's type; the reload then leaves the field as it was, so a hand-edited
// value of another type never stops the tweak and never touches another field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/plist.h"

namespace tweak {

// boolValue: a boolean as it is; a number is true when it is not zero. Texts and every other type: none.
std::optional<bool> truthOf(const foundation::plist::Value& value);

// intValue: an integer, or a real's integer part truncated toward zero (12.9 gives 12); a boolean gives
// 0 or 1. A number outside the signed 32-bit range, a NaN, a text or any other type: none.
std::optional<std::int32_t> int32Of(const foundation::plist::Value& value);

// A copy of a text; none for any other type.
std::optional<std::string> textOf(const foundation::plist::Value& value);

// A working copy of an array, keeping its text entries in order (equal ones too). An entry of another
// type could never equal a time text, so it is left out. None when the value is not an array.
std::optional<std::vector<std::string>> textArrayOf(const foundation::plist::Value& value);

// The interval text of `tempovueTime`, read as a number formatter with the locale "en_US" and fractions
// refused reads it: decimal digits only. Intervals below 1 second and whole numbers beyond the signed
// 32-bit range are refused too. None means "not an interval": the reload then falls back to 60.
std::optional<std::int32_t> parseIntervalText(std::string_view text);

// `tempovueTime` as stored: a text goes through parseIntervalText; an integer (only a hand-edited file
// holds one) is taken as the whole number it is, with the same limits; any other value is no interval.
std::optional<std::int32_t> intervalOf(const foundation::plist::Value& value);

}  // namespace tweak
