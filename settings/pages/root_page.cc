/*
 * Builds the root page's rows and opens the contact links behind two of them. The list is made on
 * the first call of specifiers() and kept in _specifiers, whose being non-empty marks it as built.
 * The two contact rows carry actions that call openTwitter() and openGithub(), which pass a URL to
 * the application in the bundle's environment. Labels and targets come from the bundle's contact
 * links, so a bundle made with other links shows and opens those.
 */
#include "settings/pages/root_page.h"

#include <string>

#include "platform/uikit/image.h"
#include "platform/uikit/url.h"
#include "settings/pages/row_recipes.h"

namespace settings {

using preferences::CellType;
using preferences::Specifier;
using preferences::SpecifierRef;
using preferences::Value;

namespace {

constexpr const char* kContactText =
    "Feel free to follow me on twitter for any updates on my apps and tweaks or contact me for support "
    "questions.\n \nThis tweak is Open-Source, so make sure to check out my GitHub.";

// Text that does not parse as a URL opens nothing, and the caller is not told.
void open(uikit::Application& app, const std::string& text) {
  if (auto url = uikit::URL::URLWithString(text)) app.openURL(*url);
}

}  // namespace

LumirollSettingsListController::LumirollSettingsListController(SettingsBundle& bundle) : bundle_(bundle) {}

LumirollSettingsListController::~LumirollSettingsListController() = default;

const std::vector<SpecifierRef>& LumirollSettingsListController::specifiers() {
  if (!_specifiers.empty()) return _specifiers;
  setTitle("Lumiroll");
  // Made directly because rows::customCell() would also give the row an identifier and set
  // "enabled".
  SpecifierRef banner =
      Specifier::preferenceSpecifierNamed(std::nullopt, this, {}, {}, std::nullopt, CellType::StaticText, std::nullopt);
  banner->setProperty("cellClass", preferences::ClassName{"LumirollBanner"});
  banner->setProperty("height", Value("206"));

  const ContactLinks& contact = bundle_.contact();
  // Without a detail class the link has no child page to push; the action set below is what a tap
  // runs.
  SpecifierRef twitter = rows::link(this, "@" + contact.twitterHandle, "twitter", std::nullopt);
  if (auto icon = uikit::Image::imageWithContentsOfFile(bundle_.bundleFile("twitter.png")))
    twitter->setProperty("iconImage", icon);
  // The action holds a plain pointer to this page, so it must not run after the page is gone.
  twitter->setAction([this] { openTwitter(); });
  SpecifierRef github = rows::link(this, contact.githubProfile, "github", std::nullopt);
  if (auto icon = uikit::Image::imageWithContentsOfFile(bundle_.bundleFile("github.png")))
    github->setProperty("iconImage", icon);
  github->setAction([this] { openGithub(); });

  // The order is what the user sees. Counting from the banner at 0, the contact rows are at 7 and
  // 8, and the page's test reads them by those positions.
  _specifiers = {
      banner,
      rows::group(std::nullopt, "These settings apply to 'Lumiroll' and 'Tempovue and moments'."),
      rows::link(this, "General", "generalSettings", "LumirollSettingsGeneralListController"),
      rows::group(std::nullopt),
      rows::link(this, "Lumiroll", "lumirollSettings", "LumirollSettingsLumirollListController"),
      rows::link(this, "Tempovue and moments", "tempovueSettings", "LumirollSettingsTempovueListController"),
      rows::group("contact developer", kContactText),
      twitter,
      github,
  };
  return _specifiers;
}

void LumirollSettingsListController::openTwitter() {
  const std::string& handle = bundle_.contact().twitterHandle;
  // The order is the preference: with both Tweetbot and Twitter installed, the Tweetbot link is
  // used. The first text only asks whether an app handles the scheme; the second is what gets
  // opened.
  const std::pair<const char*, std::string> clients[] = {
      {"tweetbot:", "tweetbot:///user_profile/" + handle},
      {"twitterrific:", "twitterrific:///profile?screen_name=" + handle},
      {"tweetings:", "tweetings:///user?screen_name=" + handle},
      {"twitter:", "twitter://user?screen_name=" + handle},
  };
  uikit::Application& app = bundle_.env().application;
  for (const auto& [probe, deepLink] : clients) {
    auto url = uikit::URL::URLWithString(probe);
    // Returning at the first match keeps it to one opened URL and keeps the web profile below for
    // the case where no client answers.
    if (url && app.canOpenURL(*url)) return open(app, deepLink);
  }
  open(app, bundle_.contact().twitterWebProfile);
}

void LumirollSettingsListController::openGithub() { open(bundle_.env().application, bundle_.contact().githubProfile); }

}  // namespace settings
