/*
 * Defines the Tempovue page: its keys, its fixed rows and the start of its album scan. The
 * constructor gives PreferencesPage the link between row identifiers and stored keys, and the one
 * notification to post. makeRows() lists the fixed rows, and once they are made the rowsMade()
 * hook calls startAlbumScan(), which hands the two album identifiers to the picker. An identifier
 * must therefore read the same in the constructor and where its row is made.
 */
#include "settings/pages/tempovue_page.h"

#include "preferences_file/keys.h"
#include "settings/pages/album_picker.h"

namespace settings {

using preferences::CellType;

// The album rows are the exception to identifier and key being the same: a choice on row
// "albumNamesHomescreenTempovue" is stored under "albumNameHomescreenTempovue". They also have no
// default.
LumirollSettingsTempovueListController::LumirollSettingsTempovueListController(SettingsBundle& bundle)
    : PreferencesPage(bundle, "Tempovue and moments",
                  {keyRow("tempovueEnabled"), keyRow("tempovueTime"), keyRow("tempovueMomentsEnabled"),
                   keyRow("wallpaperModeTempovue"), keyRow("perspectiveZoomTempovue"), keyRow("shuffleTempovue"),
                   {"albumNamesLockscreenTempovue", "albumNameLockscreenTempovue", std::nullopt},
                   {"albumNamesHomescreenTempovue", "albumNameHomescreenTempovue", std::nullopt}},
                  {preferences_file::kReloadTempovueNotification}) {}

LumirollSettingsTempovueListController::~LumirollSettingsTempovueListController() = default;

// The three link rows and the groups store nothing, so the constructor lists no key for them. The
// last group is left empty here; it is the one group with an identifier, and the album rows come
// later from the scan.
std::vector<preferences::SpecifierRef> LumirollSettingsTempovueListController::makeRows() {
  return {
      rows::group("Tempovue", "Default interval is 60 seconds.\n\n'Tempovue' is used for time periods."),
      valueRow("Tempovue enabled", "tempovueEnabled", CellType::Switch),
      textFieldRow("tempovueTime", "Enter interval in seconds ..."),
      rows::group("Moments", "'Moments' is used for specific moments in time."),
      valueRow("Moments enabled", "tempovueMomentsEnabled", CellType::Switch),
      rows::link(this, "Set moments", "tempovueMoments", "LumirollSettingsTempovueMomentsListController"),
      rows::group("A priori"),
      listRow("Mode", "wallpaperModeTempovue"),
      rows::link(this, "Blur settings", "blurSettingsTempovue", "LumirollSettingsTempovueBlurListController"),
      valueRow("Perspective zoom", "perspectiveZoomTempovue", CellType::Switch),
      valueRow("Shuffle wallpapers", "shuffleTempovue", CellType::Switch),
      rows::group("Photo albums", std::nullopt, "fourthGroup"),
  };
}

void LumirollSettingsTempovueListController::startAlbumScan() {
  // The lock gives null for a page that no shared pointer owns, such as one made on the stack in a
  // test; its fixed rows still work and the scan is skipped.
  auto self = std::static_pointer_cast<PreferencesPage>(weak_from_this().lock());
  if (!self) return;  // only a page the app holds can receive the scan's rows
  // These are row identifiers, not the stored keys.
  startAlbumPicker(self, bundle(), {"albumNamesLockscreenTempovue", "albumNamesHomescreenTempovue"});
}

}  // namespace settings
