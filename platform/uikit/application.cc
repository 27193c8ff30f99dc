/*
 * Matches a URL to the installed apps by its scheme alone, and reports it to the callback only
 * when one matches.
 */
#include "platform/uikit/application.h"

#include <cctype>

namespace uikit {

Application::~Application() = default;

InstalledApps::InstalledApps(const std::set<std::string>& schemes, std::function<void(const URL&)> opened)
    : opened_(std::move(opened)) {
  for (std::string s : schemes) {
    // URL gives its scheme in lower case, so "Tweetbot" must be stored as "tweetbot" to match. The
    // unsigned char cast keeps negative chars out of tolower.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    schemes_.insert(std::move(s));
  }
  schemes_.insert("http");
  schemes_.insert("https");
}

bool InstalledApps::canOpenURL(const URL& url) const { return !url.scheme().empty() && schemes_.count(url.scheme()); }

bool InstalledApps::openURL(const URL& url) {
  if (!canOpenURL(url)) return false;
  if (opened_) opened_(url);
  return true;
}

}  // namespace uikit
