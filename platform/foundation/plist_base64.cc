// Base64 of <data> elements, in the line layout Apple's writer uses.
#include <algorithm>

#include "platform/foundation/plist_text.h"

namespace foundation::plist::text {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for characters outside the alphabet, '=' included, so padding anywhere but at the end
// is rejected.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> parseBase64(std::string_view text) {
  std::string chars;
  chars.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
    chars.push_back(c);
  }
  // Checked after whitespace is dropped, so line breaks and indentation do not count; missing
  // padding is an error.
  if (chars.size() % 4 != 0) return std::nullopt;
  // Counts at most two; a third '=' is then looked up as a digit and fails.
  std::size_t padding = 0;
  while (padding < 2 && padding < chars.size() && chars[chars.size() - 1 - padding] == '=') ++padding;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(chars.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const bool pad = i >= chars.size() - padding;
    // Padding stands for zero bits that fill up the last group: "TWE=" decodes to 4D 61 00, and
    // the resize below drops the final byte.
    const int v = pad ? 0 : sextet(chars[i]);
    if (v < 0) return std::nullopt;
    group = group << 6 | static_cast<std::uint32_t>(v);
    if (i % 4 == 3) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
    }
  }
  // Cannot underflow: padding implies at least one full group, hence three bytes.
  bytes.resize(bytes.size() - padding);
  return bytes;
}

std::string formatBase64Lines(const std::vector<std::uint8_t>& bytes, int indent) {
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes: the single byte 4D becomes "TQ==".
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) group |= bytes[i + 2];
    encoded.push_back(kAlphabet[group >> 18 & 63]);
    encoded.push_back(kAlphabet[group >> 12 & 63]);
    encoded.push_back(n > 1 ? kAlphabet[group >> 6 & 63] : '=');
    encoded.push_back(n > 2 ? kAlphabet[group & 63] : '=');
  }
  // Each tab counts as eight columns out of 76, with a floor of 16: indent 2 gives 60 characters a
  // line, indent 8 or more gives 16. A multiple of four keeps groups whole.
  const std::size_t width = static_cast<std::size_t>(std::max(16, 76 - 8 * std::max(indent, 0))) / 4 * 4;
  const std::string tabs(static_cast<std::size_t>(std::max(indent, 0)), '\t');
  std::string out;
  // Every line ends with a newline, the shorter last one too; empty data gives an empty string.
  for (std::size_t i = 0; i < encoded.size(); i += width) {
    out += tabs;
    out.append(encoded, i, width);
    out.push_back('\n');
  }
  return out;
}

}  // namespace foundation::plist::text
