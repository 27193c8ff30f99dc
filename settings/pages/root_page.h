// The root page: the banner, the links to the General, Lumiroll and Tempovue pages, and the contact
// rows that open the maker's Twitter and GitHub profiles. It reads and writes no settings.
#pragma once

#include "platform/preferences/list_controller.h"
#include "settings/pages/settings_bundle.h"

namespace settings {

class LumirollSettingsListController : public preferences::ListController {
 public:
  explicit LumirollSettingsListController(SettingsBundle& bundle);
  ~LumirollSettingsListController() override;

  // Built once; the two icons are read from the bundle's folder then (a missing one gives no icon).
  const std::vector<preferences::SpecifierRef>& specifiers() override;
  // Opens exactly one URL: the deep link of the first installed client of Tweetbot, Twitterrific,
  // Tweetings and Twitter, or else the web profile page.
  void openTwitter();
  // Opens the GitHub profile page.
  void openGithub();

 private:
  SettingsBundle& bundle_;
};

}  // namespace settings
