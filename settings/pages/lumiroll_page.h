// The Lumiroll page: Lumiroll mode's switch, wallpaper mode, blur and cycle links, perspective zoom,
// shuffle, and the album picker's two rows.
#pragma once

#include "settings/pages/pattern_page.h"

namespace settings {

class LumirollSettingsLumirollListController : public PatternPage {
 public:
  explicit LumirollSettingsLumirollListController(SettingsBundle& bundle);
  ~LumirollSettingsLumirollListController() override;

  // Starts the album picker (see album_picker.h); called by the first build of the row list.
  void doPhotoAlbumStuff();

 protected:
  std::vector<preferences::SpecifierRef> makeRows() override;
  void rowsMade() override { doPhotoAlbumStuff(); }
};

}  // namespace settings
