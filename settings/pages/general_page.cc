/*
 * Supplies a page with a single switch, handing the base class its key and the two notifications
 * to post, in that order, on a write.
 */
#include "settings/pages/general_page.h"

#include "preferences_file/keys.h"

namespace settings {

LumirollSettingsGeneralListController::LumirollSettingsGeneralListController(SettingsBundle& bundle)
    : PreferencesPage(bundle, "General", {keyRow("lumirollGeneralEnabled")},
                  {preferences_file::kReloadLumirollNotification, preferences_file::kReloadTempovueNotification}) {}

LumirollSettingsGeneralListController::~LumirollSettingsGeneralListController() = default;

// The group comes first, leaving the switch at index 1, where the load test looks for it.
std::vector<preferences::SpecifierRef> LumirollSettingsGeneralListController::makeRows() {
  return {rows::group(std::nullopt), valueRow("Enabled", "lumirollGeneralEnabled", preferences::CellType::Switch)};
}

}  // namespace settings
