// The two blur pages, one per mode: the same rows over blurEnabled, blurStrength and blurMode with
// the mode's suffix, each posting its own mode's reload notification.
#pragma once

#include <string>

#include "settings/pages/preferences_page.h"

namespace settings {

class BlurPage : public PreferencesPage {
 public:
  // `suffix` is "Lumiroll" or "Tempovue".
  BlurPage(SettingsBundle& bundle, std::string suffix, std::string_view notification);
  ~BlurPage() override;

 protected:
  std::vector<preferences::SpecifierRef> makeRows() override;

 private:
  std::string suffix_;
};

class LumirollSettingsLumirollBlurListController : public BlurPage {
 public:
  explicit LumirollSettingsLumirollBlurListController(SettingsBundle& bundle);
  ~LumirollSettingsLumirollBlurListController() override;
};

class LumirollSettingsTempovueBlurListController : public BlurPage {
 public:
  explicit LumirollSettingsTempovueBlurListController(SettingsBundle& bundle);
  ~LumirollSettingsTempovueBlurListController() override;
};

}  // namespace settings
