// The Tempovue page: interval switching with its interval field, moments switching with the link to
// the moments editor, and the same per-mode rows and album picker as the Lumiroll page.
#pragma once

#include "settings/pages/preferences_page.h"

namespace settings {

class LumirollSettingsTempovueListController : public PreferencesPage {
 public:
  explicit LumirollSettingsTempovueListController(SettingsBundle& bundle);
  ~LumirollSettingsTempovueListController() override;

  // The album picker with the Tempovue identifiers; called by the first build of the row list.
  void startAlbumScan();

 protected:
  std::vector<preferences::SpecifierRef> makeRows() override;
  void rowsMade() override { startAlbumScan(); }
};

}  // namespace settings
