// The root page: the banner, the icons, and the contact links (its rows are the scenario dump's).
#include "settings/pages/root_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/uikit/label.h"
#include "settings/cells/banner_cell.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

// The length is given because the text contains zero bytes; without it the string would end at the
// first one.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x1d\0\0\0\x1d\x08\x06\0\0\0", 29);

class Root : public BundleTest {
 protected:
  // Has to run before the page builds its rows, because the icons are looked up at that moment and
  // not again.
  void icons() {
    for (const char* name : {"twitter.png", "github.png"}) {
      std::filesystem::create_directories(bundle_.bundleFile(""));
      std::ofstream(bundle_.bundleFile(name), std::ios::binary) << kPng;
    }
  }
};

TEST_F(Root, IconsComeFromTheBundleFolderAndTheListIsBuiltOnce) {
  icons();
  auto page = open("LumirollSettingsListController");
  const auto& rows = page->specifiers();
  // std::get throws if the property holds something other than an image, so a path stored as plain
  // text would fail here too.
  EXPECT_EQ(std::get<uikit::ImageRef>(*row("twitter")->propertyForKey("iconImage"))->path(), bundle_.bundleFile("twitter.png"));
  EXPECT_EQ(std::get<uikit::ImageRef>(*row("github")->propertyForKey("iconImage"))->path(), bundle_.bundleFile("github.png"));
  EXPECT_EQ(&page->specifiers(), &rows);
}

TEST_F(Root, AMissingIconGivesItsRowNoIcon) {
  auto page = open("LumirollSettingsListController");
  // A null pointer means the property is absent, not that it holds an empty image.
  EXPECT_EQ(row("twitter")->propertyForKey("iconImage"), nullptr);
  EXPECT_EQ(row("github")->propertyForKey("iconImage"), nullptr);
}

TEST_F(Root, TheBannerFillsTheRowWithWhiteOnDarkGrey) {
  const uikit::Screen wide(1242, 2208);  // 621 points at the host's scale
  // Differs from the fixture's environment in the screen alone, so the banner is measured against
  // a width other than the usual 750 pixels.
  preferences::BundleEnvironment env{classes_, loop_, darwin_, log_, root_, library_, wide, apps_};
  SettingsBundle bundle(env);
  LumirollBanner banner(bundle, nullptr);
  EXPECT_EQ(banner.reuseIdentifier(), "lumirollBannerCell");
  EXPECT_EQ(banner.style(), uikit::TableViewCellStyle::Default);
  EXPECT_EQ(banner.backgroundColor(), (uikit::Color{74 / 255.0, 74 / 255.0, 74 / 255.0, 1}));
  auto* label = uikit::findSubview<uikit::Label>(banner);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->superview(), &banner) << "a direct subview of the cell";
  // The width follows the screen, 1242 / 2 = 621 points, and the height equals the 206 the root
  // page gives the banner row.
  EXPECT_EQ(label->frame(), uikit::makeRect(0, 0, 621, 206));
  EXPECT_EQ(label->font(), uikit::Font::fontWithName("Helvetica-Light", 60));
  EXPECT_EQ(label->textAlignment(), uikit::TextAlignment::Center);
  EXPECT_EQ(label->textColor(), uikit::Color::whiteColor());
  EXPECT_EQ(label->text(), "#oxtenvale");
}

TEST_F(Root, OpenTwitterOpensTheEarliestInstalledClientOnce) {
  const struct {
    // Bare scheme names, without the colon that the page's probes such as "tweetbot:" carry.
    std::set<std::string> installed;
    std::string want;
  } cases[] = {
      {{}, "https://twitter.com/quillorbat"},
      {{"tweetbot", "twitter"}, "tweetbot:///user_profile/quillorbat"},
      {{"twitterrific", "tweetings"}, "twitterrific:///profile?screen_name=quillorbat"},
      {{"tweetings"}, "tweetings:///user?screen_name=quillorbat"},
      {{"twitter"}, "twitter://user?screen_name=quillorbat"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> urls;
    uikit::InstalledApps apps(c.installed, [&](const uikit::URL& u) { urls.push_back(u.absoluteString()); });
    preferences::BundleEnvironment env{classes_, loop_, darwin_, log_, root_, library_, screen_, apps};
    SettingsBundle bundle(env);
    // The page is never pushed: openTwitter() needs just the bundle, and no row list is built for
    // it.
    LumirollSettingsListController page(bundle);
    page.openTwitter();
    // Comparing the whole list catches a second opened URL as well as a wrong one.
    EXPECT_EQ(urls, std::vector<std::string>{c.want});
  }
}

TEST_F(Root, TapsOnTheContactRowsOpenOneUrlEachAndTheLinksAreBundleSettings) {
  // The fixture has no apps installed, so the Twitter tap ends at the web profile.
  open("LumirollSettingsListController");
  top().tapRow(row("twitter"));
  top().tapRow(row("github"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://twitter.com/quillorbat", "https://github.com/quillorbat"}));
  // Opening the page and tapping its links must neither post a notification nor create the
  // preferences file.
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(stored());

  // Shares the fixture's environment, so its URLs still land in `opened`; only the contact links
  // differ.
  SettingsBundle other(env_, ContactLinks{"someone", "https://example.org/someone", "https://example.org/code"});
  LumirollSettingsListController page(other);
  // Read by position because row() searches the page on top of the navigation stack, and this one
  // is not on it.
  EXPECT_EQ(page.specifiers()[7]->name(), "@someone");
  EXPECT_EQ(page.specifiers()[8]->name(), "https://example.org/code");
  // The two taps above are still recorded and would otherwise be counted with the next two calls.
  opened.clear();
  page.openTwitter();
  page.openGithub();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/someone", "https://example.org/code"}));
}

}  // namespace
}  // namespace settings::testing
