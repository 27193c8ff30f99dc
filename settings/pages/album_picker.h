// The album picker of the Lumiroll and Tempovue pages: scans every group of the photo library and,
// when the scan ends, inserts the "Lockscreen" and "Homescreen" list rows after "fourthGroup", their
// entries the group names in the reverse of the library's order.
#pragma once

#include <memory>
#include <string>

#include "settings/pages/preferences_page.h"

namespace settings {

struct AlbumRowIdentifiers {
  std::string lockscreen;  // albumNamesLockscreen + mode
  std::string homescreen;  // albumNamesHomescreen + mode
};

// startAlbumScan: starts the scan and returns. The callbacks arrive later on the main loop and hold
// the page until the scan ends. A failed scan logs "\n\n [Lumiroll Settings] Following error occured: %@"
// and inserts nothing. A group without a name is left out; only the closing call builds the rows.
void startAlbumPicker(const std::shared_ptr<PreferencesPage>& page, SettingsBundle& bundle, AlbumRowIdentifiers ids);

}  // namespace settings
