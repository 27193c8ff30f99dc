/*
 * Builds a page in two stages: the fixed rows come from makeRows at once, and the two album rows
 * follow when a photo library scan ends. The first build of the list triggers the scan through
 * rowsMade. The album rows' keys are declared in the constructor although the rows do not exist
 * yet.
 */
#include "settings/pages/lumiroll_page.h"

#include "preferences_file/keys.h"
#include "settings/pages/album_picker.h"

namespace settings {

using preferences::CellType;

// The album entries differ in identifier and stored key, albumNames against albumName, and have no
// default, so they are spelled out in full.
LumirollSettingsLumirollListController::LumirollSettingsLumirollListController(SettingsBundle& bundle)
    : PreferencesPage(bundle, "Lumiroll",
                  {keyRow("lumirollEnabled"), keyRow("wallpaperModeLumiroll"), keyRow("perspectiveZoomLumiroll"),
                   keyRow("shuffleLumiroll"),
                   {"albumNamesLockscreenLumiroll", "albumNameLockscreenLumiroll", std::nullopt},
                   {"albumNamesHomescreenLumiroll", "albumNameHomescreenLumiroll", std::nullopt}},
                  {preferences_file::kReloadLumirollNotification}) {}

LumirollSettingsLumirollListController::~LumirollSettingsLumirollListController() = default;

// The last group's identifier, "fourthGroup", is the anchor after which the album picker inserts
// its rows; changing it here alone would leave them without a place.
std::vector<preferences::SpecifierRef> LumirollSettingsLumirollListController::makeRows() {
  return {
      rows::group(std::nullopt),
      valueRow("Enabled", "lumirollEnabled", CellType::Switch),
      rows::group("A priori"),
      listRow("Mode", "wallpaperModeLumiroll"),
      rows::link(this, "Blur settings", "blurSettingsLumiroll", "LumirollSettingsLumirollBlurListController"),
      valueRow("Perspective zoom", "perspectiveZoomLumiroll", CellType::Switch),
      valueRow("Shuffle wallpapers", "shuffleLumiroll", CellType::Switch),
      rows::group(std::nullopt),
      rows::link(this, "Cycle settings", "cycleSettingsLumiroll", "LumirollSettingsLumirollCycleListController"),
      rows::group("Photo albums", std::nullopt, "fourthGroup"),
  };
}

void LumirollSettingsLumirollListController::startAlbumScan() {
  // Yields null when no shared pointer owns the page. Otherwise the reference obtained here passes
  // into the scan's callbacks and keeps the page alive for them.
  auto self = std::static_pointer_cast<PreferencesPage>(weak_from_this().lock());
  if (!self) return;  // only a page the app holds can receive the scan's rows
  startAlbumPicker(self, bundle(), {"albumNamesLockscreenLumiroll", "albumNamesHomescreenLumiroll"});
}

}  // namespace settings
