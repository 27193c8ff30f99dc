/*
 * Builds a page of blur rows whose keys all end in a suffix given at construction. The base class
 * receives the table of keys and the notification to post, while makeRows builds the visible rows
 * from the same suffix; a key added in one place needs its counterpart in the other. The two
 * subclasses add no behaviour and merely fix the suffix and notification.
 */
#include "settings/pages/blur_page.h"

#include "preferences_file/keys.h"

namespace settings {

using preferences::CellType;

// The base class is initialised before suffix_, so the keys are put together while `suffix` is
// still intact and it is moved from afterwards. "Lumiroll" gives "blurEnabledLumiroll".
BlurPage::BlurPage(SettingsBundle& bundle, std::string suffix, std::string_view notification)
    : PreferencesPage(bundle, "Blur settings",
                  {keyRow("blurEnabled" + suffix), keyRow("blurStrength" + suffix), keyRow("blurMode" + suffix)},
                  {notification}),
      suffix_(std::move(suffix)) {}

BlurPage::~BlurPage() = default;

std::vector<preferences::SpecifierRef> BlurPage::makeRows() {
  return {
      rows::group(std::nullopt,
                  "Blur affects the performance, it is possible that switching the wallpaper takes longer."),
      valueRow("Blur enabled", "blurEnabled" + suffix_, CellType::Switch),
      rows::group("MC BLURRY WITH SMARTIES", "These settings respect the wallpaper mode settings."),
      sliderRow("blurStrength" + suffix_, false),
      listRow("Blur mode", "blurMode" + suffix_),
  };
}

// Takes the bundle alone, which is the constructor shape the page registration in
// bundle_classes.cc needs.
LumirollSettingsLumirollBlurListController::LumirollSettingsLumirollBlurListController(SettingsBundle& bundle)
    : BlurPage(bundle, "Lumiroll", preferences_file::kReloadLumirollNotification) {}
LumirollSettingsLumirollBlurListController::~LumirollSettingsLumirollBlurListController() = default;

LumirollSettingsTempovueBlurListController::LumirollSettingsTempovueBlurListController(SettingsBundle& bundle)
    : BlurPage(bundle, "Tempovue", preferences_file::kReloadTempovueNotification) {}
LumirollSettingsTempovueBlurListController::~LumirollSettingsTempovueBlurListController() = default;

}  // namespace settings
