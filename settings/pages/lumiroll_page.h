// The Lumiroll page: Lumiroll mode's switch, wallpaper mode, blur and cycle links, perspective zoom,
// shuffle, and the album picker's two rows.
#pragma once

#include "settings/pages/preferences_page.h"

namespace settings {

class LumirollSettingsLumirollListController : public PreferencesPage {
 public:
  explicit LumirollSettingsLumirollListController(SettingsBundle& bundle);
  ~LumirollSettingsLumirollListController() override;

  // Starts the album picker (see album_picker.h); called by the first build of the row list.
  void startAlbumScan();

 protected:
  std::vector<preferences::SpecifierRef> makeRows() override;
  void rowsMade() override { startAlbumScan(); }
};

}  // namespace settings
