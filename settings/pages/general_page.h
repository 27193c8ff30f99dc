// The General page: the master switch. Its writes post both reload notifications, Lumiroll's first.
#pragma once

#include "settings/pages/preferences_page.h"

namespace settings {

class LumirollSettingsGeneralListController : public PreferencesPage {
 public:
  explicit LumirollSettingsGeneralListController(SettingsBundle& bundle);
  ~LumirollSettingsGeneralListController() override;

 protected:
  std::vector<preferences::SpecifierRef> makeRows() override;
};

}  // namespace settings
