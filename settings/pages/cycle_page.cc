/*
 * Lays out a page with one switch and two custom picker cells. Only the switch's key is in the
 * table handed to the base class, because the cells do their own storing. The cells are found by
 * class name, so the names here must equal those registered in bundle_classes.cc.
 */
#include "settings/pages/cycle_page.h"

#include "preferences_file/keys.h"

namespace settings {

LumirollSettingsLumirollCycleListController::LumirollSettingsLumirollCycleListController(SettingsBundle& bundle)
    : PreferencesPage(bundle, "Cycle settings", {keyRow("cycleEnabledLumiroll")},
                  {preferences_file::kReloadLumirollNotification}) {}

LumirollSettingsLumirollCycleListController::~LumirollSettingsLumirollCycleListController() = default;

std::vector<preferences::SpecifierRef> LumirollSettingsLumirollCycleListController::makeRows() {
  return {
      rows::group(std::nullopt,
                  "With cycle enabled the wallpaper/wallpapers only change between START TIME and END TIME."),
      valueRow("Cycle enabled", "cycleEnabledLumiroll", preferences::CellType::Switch),
      rows::group("START TIME"),
      rows::customCell(this, "cycleDatePickerStart", "CycleDatePickerStart", "205"),
      rows::group("END TIME"),
      rows::customCell(this, "cycleDatePickerEnd", "CycleDatePickerEnd", "205"),
  };
}

}  // namespace settings
