// The text forms of property-list scalars, shared by the XML reader and writer: integers, reals,
// dates (ISO 8601, UTC) and data (base64). Reading is strict and never depends on the process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/plist.h"

namespace foundation::plist::text {

// An <integer>: surrounding whitespace, then a decimal number with an optional sign (leading zeros are
// decimal, never octal), or "0x"/"0X" and hexadecimal digits (no sign); single underscores may stand
// between digits. A number within 128 bits stays an integer (Value::integer); one beyond is kept as the
// nearest real, so the file stays readable. Anything else is not an integer.
std::optional<Value> parseInteger(std::string_view text);
// Decimal digits with a leading '-' for negatives.
std::string formatInteger(Int128 i);

// A <real>: surrounding whitespace, an optional sign, then decimal digits with an optional fraction and
// exponent, or "inf", "infinity", "nan" in any case. No hexadecimal, always '.' as the decimal point.
std::optional<double> parseReal(std::string_view text);

// Text that reads back as exactly `d`, as Apple's writer prints reals: "%.17g" in the C locale,
// infinities as "+infinity"/"-infinity", not-a-number as "nan".
std::string formatReal(double d);

// A <date>: "YYYY[-MM[-DD[THH[:MM[:SS]]]]]Z", a real calendar date in year 0001 to 9999.
std::optional<Date> parseDate(std::string_view text);
// "YYYY-MM-DDTHH:MM:SSZ": whole seconds (the fraction is dropped), clamped to year 0001 to 9999.
std::string formatDate(Date date);

// `s` as the XML writer stores it, so as any reader gets it back: each character XML cannot carry
// (control characters other than tab, newline and carriage return; U+FFFE, U+FFFF; each malformed
// UTF-8 sequence) replaced by U+FFFD. Names that come from elsewhere (folder names are bytes) are
// held in this form wherever they are compared with what the file stores.
std::string carriedByXml(std::string_view s);

// Base64 with any ASCII whitespace between characters, padded to a multiple of four.
std::optional<std::vector<std::uint8_t>> parseBase64(std::string_view text);
// Apple's layout of the lines inside <data> at `indent` tabs: each line indented like the element
// itself and at most 76 columns wide counting a tab as eight (never fewer than 16 characters of base64),
// each ending in a newline. No bytes give no lines.
std::string formatBase64Lines(const std::vector<std::uint8_t>& bytes, int indent);

}  // namespace foundation::plist::text
