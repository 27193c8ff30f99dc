// The cycle page: the cycle switch, and the two time-picker cells that store the window's start and
// end themselves.
#pragma once

#include "settings/pages/preferences_page.h"

namespace settings {

class LumirollSettingsLumirollCycleListController : public PreferencesPage {
 public:
  explicit LumirollSettingsLumirollCycleListController(SettingsBundle& bundle);
  ~LumirollSettingsLumirollCycleListController() override;

 protected:
  std::vector<preferences::SpecifierRef> makeRows() override;
};

}  // namespace settings
