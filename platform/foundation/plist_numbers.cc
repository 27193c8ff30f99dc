// Integer and real text of property lists, read the way Python's plistlib reads them, but without
// consulting the process locale.
#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/foundation/plist_text.h"

namespace foundation::plist::text {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  return trimRight(s);
}

int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Consumes digits with single underscores between them from the front of `s` into `out` (underscores
// dropped). Returns false for a stray underscore; consuming nothing is not an error.
bool takeDigits(std::string_view& s, bool hex, std::string& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (digitValue(s[i], hex) >= 0) {
      out.push_back(s[i++]);
    } else if (s[i] == '_') {
      if (i == 0 || i + 1 >= s.size() || digitValue(s[i + 1], hex) < 0) return false;
      ++i;
    } else {
      break;
    }
  }
  s.remove_prefix(i);
  return true;
}

// strtod in the C locale, whatever the process's locale is.
std::optional<double> strtodC(const std::string& s) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) return std::nullopt;
  char* end = nullptr;
  const double d = strtod_l(s.c_str(), &end, cLocale);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return d;
}

}  // namespace

std::optional<Value> parseInteger(std::string_view text) {
  // Hexadecimal only when the text itself begins with the prefix, as plistlib decides.
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  bool negative = false;
  std::string_view rest;
  if (hex) {
    rest = trimRight(text.substr(2));
    if (!rest.empty() && rest.front() == '_') rest.remove_prefix(1);  // "0x_1f" is allowed
  } else {
    rest = trim(text);
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
      negative = rest.front() == '-';
      rest.remove_prefix(1);
    }
  }
  std::string digits;
  if (!takeDigits(rest, hex, digits) || !rest.empty() || digits.empty()) return std::nullopt;

  __extension__ typedef unsigned __int128 Magnitude;
  const Magnitude base = hex ? 16 : 10;
  const Magnitude limit = (Magnitude{1} << 127) - (negative ? 0 : 1);
  Magnitude magnitude = 0;
  bool fits = true;
  for (char c : digits) {
    const auto d = static_cast<Magnitude>(digitValue(c, hex));
    if (magnitude > (limit - d) / base) {
      fits = false;
      break;
    }
    magnitude = magnitude * base + d;
  }
  if (fits) {
    if (negative) return Value::integer(-static_cast<Int128>(magnitude - 1) - 1);
    return Value::integer(static_cast<Int128>(magnitude));
  }
  // Beyond 128 bits: the nearest real keeps the file readable and the number's size.
  auto d = strtodC((negative ? "-" : "") + std::string(hex ? "0x" : "") + digits);
  if (!d) return std::nullopt;
  return Value(*d);
}

std::optional<double> parseReal(std::string_view text) {
  std::string_view rest = trim(text);
  std::string clean;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    clean.push_back(rest.front());
    rest.remove_prefix(1);
  }
  std::string lower;
  for (char c : rest) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  const bool negative = !clean.empty() && clean[0] == '-';
  if (lower == "inf" || lower == "infinity") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (lower == "nan") return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();

  const std::size_t before = clean.size();
  if (!takeDigits(rest, false, clean)) return std::nullopt;
  bool anyDigits = clean.size() > before;
  if (!rest.empty() && rest.front() == '.') {
    clean.push_back('.');
    rest.remove_prefix(1);
    const std::size_t point = clean.size();
    if (!takeDigits(rest, false, clean)) return std::nullopt;
    anyDigits = anyDigits || clean.size() > point;
  }
  if (!anyDigits) return std::nullopt;
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    clean.push_back('e');
    rest.remove_prefix(1);
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
      clean.push_back(rest.front());
      rest.remove_prefix(1);
    }
    const std::size_t exponent = clean.size();
    if (!takeDigits(rest, false, clean) || clean.size() == exponent) return std::nullopt;
  }
  if (!rest.empty()) return std::nullopt;
  return strtodC(clean);  // overflow gives an infinity and underflow zero, as plistlib reads them
}

std::string formatInteger(Int128 i) {
  __extension__ typedef unsigned __int128 Magnitude;
  Magnitude m = i < 0 ? -static_cast<Magnitude>(i) : static_cast<Magnitude>(i);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  if (i < 0) digits.push_back('-');
  return std::string(digits.rbegin(), digits.rend());
}

std::string formatReal(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
  // to_chars is printf's "%.17g" without the locale: 17 significant digits always read back exactly.
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

}  // namespace foundation::plist::text
