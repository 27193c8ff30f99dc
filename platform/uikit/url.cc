/*
 * Accepts or refuses a text as a URL and extracts its lower-case scheme, keeping the text itself
 * unchanged.
 */
#include "platform/uikit/url.h"

#include <cctype>

namespace uikit {

std::optional<URL> URL::URLWithString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Unsigned, so that bytes above 0x7f, as in UTF-8 text, do not compare as negative and get
  // refused.
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  }
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  std::string scheme;
  const auto colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0]))) {
    bool ok = true;
    for (char c : text.substr(0, colon)) {
      const auto u = static_cast<unsigned char>(c);
      if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') ok = false;
      scheme += static_cast<char>(std::tolower(u));
    }
    // A malformed scheme does not refuse the URL: "a_b:c" is kept whole with an empty scheme.
    if (!ok) scheme.clear();
  }
  return URL(std::string(text), std::move(scheme));
}

}  // namespace uikit
