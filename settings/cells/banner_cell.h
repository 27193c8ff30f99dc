// The root page's banner: a dark grey cell with one white centred label as wide as the screen.
#pragma once

#include "platform/preferences/table_cell.h"
#include "settings/pages/settings_bundle.h"

namespace settings {

class LumirollBanner : public preferences::TableCell {
 public:
  // initWithStyle:reuseIdentifier:specifier: with style Default and "lumirollBannerCell"; built once,
  // never changed afterwards.
  LumirollBanner(SettingsBundle& bundle, const preferences::SpecifierRef& row);
  ~LumirollBanner() override;
};

}  // namespace settings
