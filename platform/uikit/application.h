// UIApplication sharedApplication: asks whether an installed app handles a URL, and hands URLs to it.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/uikit/url.h"

namespace uikit {

class Application {
 public:
  virtual ~Application();
  // canOpenURL: true when an installed app handles the URL's scheme.
  virtual bool canOpenURL(const URL& url) const = 0;
  // openURL: hands the URL to the app that handles it; false when none does (nothing opens).
  virtual bool openURL(const URL& url) = 0;
};

// The apps of a device, known by the URL schemes they handle. The web browser is always there, so
// "http" and "https" always open.
class InstalledApps final : public Application {
 public:
  // `schemes` in any case; `opened` sees every URL that opens.
  InstalledApps(const std::set<std::string>& schemes, std::function<void(const URL&)> opened);

  bool canOpenURL(const URL& url) const override;
  bool openURL(const URL& url) override;

 private:
  std::set<std::string> schemes_;
  std::function<void(const URL&)> opened_;
};

}  // namespace uikit
