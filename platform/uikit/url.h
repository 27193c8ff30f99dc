// NSURL made from text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace uikit {

class URL {
 public:
  // URLWithString: none for an empty text or one holding spaces or control characters.
  static std::optional<URL> URLWithString(std::string_view text);

  const std::string& absoluteString() const { return text_; }
  // The scheme in lower case ("tweetbot" of "tweetbot:///user_profile/x"); empty when there is none.
  const std::string& scheme() const { return scheme_; }

 private:
  URL(std::string text, std::string scheme) : text_(std::move(text)), scheme_(std::move(scheme)) {}
  std::string text_;
  std::string scheme_;
};

}  // namespace uikit
