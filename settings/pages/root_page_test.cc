// The root page: rows, footers, the banner, the icons, and the contact links.
#include "settings/pages/root_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/uikit/label.h"
#include "settings/cells/banner_cell.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x1d\0\0\0\x1d\x08\x06\0\0\0", 29);

class Root : public BundleTest {
 protected:
  void icons() {
    for (const char* name : {"twitter.png", "github.png"}) {
      std::filesystem::create_directories(bundle_.bundleFile(""));
      std::ofstream(bundle_.bundleFile(name), std::ios::binary) << kPng;
    }
  }
};

TEST_F(Root, RowsFootersAndIcons) {
  icons();
  auto page = open("LumirollSettingsListController");
  EXPECT_EQ(page->title(), "Lumiroll");
  const auto& rows = page->specifiers();
  ASSERT_EQ(rows.size(), 9u);
  const struct {
    int cell;
    std::optional<std::string> label, id, detail;
  } want[] = {
      {7, {}, {}, {}},
      {0, {}, {}, {}},
      {1, "General", "generalSettings", "LumirollSettingsGeneralListController"},
      {0, {}, {}, {}},
      {1, "Lumiroll", "lumirollSettings", "LumirollSettingsLumirollListController"},
      {1, "Tempovue and moments", "tempovueSettings", "LumirollSettingsTempovueListController"},
      {0, "contact developer", {}, {}},
      {1, "@quillorbat", "twitter", {}},
      {1, "https://github.com/quillorbat", "github", {}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(static_cast<int>(rows[i]->cellType()), want[i].cell) << i;
    EXPECT_EQ(rows[i]->name(), want[i].label) << i;
    EXPECT_EQ(rows[i]->identifier(), want[i].id) << i;
    EXPECT_EQ(rows[i]->detailControllerClass(), want[i].detail) << i;
    EXPECT_EQ(rows[i]->valueProperty("enabled") != nullptr, want[i].cell == 1) << i;
  }
  EXPECT_EQ(*rows[1]->valueProperty("footerText"), Value("These settings apply to 'Lumiroll' and 'Tempovue and moments'."));
  EXPECT_EQ(rows[3]->properties().size(), 0u);
  EXPECT_EQ(*rows[6]->valueProperty("footerText"),
            Value("Feel free to follow me on twitter for any updates on my apps and tweaks or contact me for support "
                  "questions.\n \nThis tweak is Open-Source, so make sure to check out my GitHub."));
  EXPECT_EQ(*rows[0]->valueProperty("height"), Value("206"));
  EXPECT_EQ(std::get<uikit::ImageRef>(*rows[7]->propertyForKey("iconImage"))->path().filename(), "twitter.png");
  EXPECT_EQ(std::get<uikit::ImageRef>(*rows[8]->propertyForKey("iconImage"))->path().filename(), "github.png");
  EXPECT_EQ(&page->specifiers(), &rows);
  EXPECT_EQ(page->specifiers()[7], rows[7]);
}

TEST_F(Root, AMissingIconGivesItsRowNoIcon) {
  auto page = open("LumirollSettingsListController");
  EXPECT_EQ(row("twitter")->propertyForKey("iconImage"), nullptr);
  EXPECT_EQ(row("github")->propertyForKey("iconImage"), nullptr);
}

TEST_F(Root, TheBannerFillsTheRowWithWhiteOnDarkGrey) {
  const uikit::Screen wide(1242, 2208);  // 621 points at the host's scale
  preferences::BundleEnvironment env{classes_, loop_, darwin_, log_, root_, library_, wide, apps_};
  SettingsBundle bundle(env);
  LumirollBanner banner(bundle, nullptr);
  EXPECT_EQ(banner.reuseIdentifier(), "lumirollBannerCell");
  EXPECT_EQ(banner.style(), uikit::TableViewCellStyle::Default);
  EXPECT_EQ(banner.backgroundColor(), (uikit::Color{74 / 255.0, 74 / 255.0, 74 / 255.0, 1}));
  auto* label = uikit::findSubview<uikit::Label>(banner);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->superview(), &banner) << "a direct subview of the cell";
  EXPECT_EQ(label->frame(), uikit::makeRect(0, 0, 621, 206));
  EXPECT_EQ(label->font(), uikit::Font::fontWithName("Helvetica-Light", 60));
  EXPECT_EQ(label->textAlignment(), uikit::TextAlignment::Center);
  EXPECT_EQ(label->textColor(), uikit::Color::whiteColor());
  EXPECT_EQ(label->text(), "#oxtenvale");
}

TEST_F(Root, OpenTwitterOpensTheEarliestInstalledClientOnce) {
  const struct {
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
    LumirollSettingsListController page(bundle);
    page.openTwitter();
    EXPECT_EQ(urls, std::vector<std::string>{c.want});
  }
}

TEST_F(Root, TapsOnTheContactRowsOpenOneUrlEachAndTheLinksAreBundleSettings) {
  open("LumirollSettingsListController");
  top().tapRow(row("twitter"));
  top().tapRow(row("github"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://twitter.com/quillorbat", "https://github.com/quillorbat"}));
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(stored());

  SettingsBundle other(env_, ContactLinks{"someone", "https://example.org/someone", "https://example.org/code"});
  LumirollSettingsListController page(other);
  EXPECT_EQ(page.specifiers()[7]->name(), "@someone");
  EXPECT_EQ(page.specifiers()[8]->name(), "https://example.org/code");
  opened.clear();
  page.openTwitter();
  page.openGithub();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/someone", "https://example.org/code"}));
}

}  // namespace
}  // namespace settings::testing
