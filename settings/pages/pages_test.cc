// What the pages do with their rows: links open their pages, value rows show their defaults and
// write their keys, choosers store their values. The rows themselves, label for label, are the
// scenario dumps' (scenarios/settings).
#include <gtest/gtest.h>


#include "platform/preferences/specifier.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

class Pages : public BundleTest {};

// Checks the class of the page on top after the tap. Rows with a list of choices lead to the
// system chooser, PSListItemsController, instead of a page of the bundle.
TEST_F(Pages, LinkRowsOpenTheirChildPages) {
  const struct {
    const char* page;
    const char* row;
    const char* child;
  } cases[] = {
      {"LumirollSettingsLumirollListController", "blurSettingsLumiroll", "LumirollSettingsLumirollBlurListController"},
      {"LumirollSettingsLumirollListController", "cycleSettingsLumiroll", "LumirollSettingsLumirollCycleListController"},
      {"LumirollSettingsLumirollListController", "wallpaperModeLumiroll", "PSListItemsController"},
      {"LumirollSettingsListController", "generalSettings", "LumirollSettingsGeneralListController"},
      {"LumirollSettingsListController", "lumirollSettings", "LumirollSettingsLumirollListController"},
      {"LumirollSettingsListController", "tempovueSettings", "LumirollSettingsTempovueListController"},
      {"LumirollSettingsTempovueListController", "blurSettingsTempovue", "LumirollSettingsTempovueBlurListController"},
      {"LumirollSettingsTempovueListController", "tempovueMoments", "LumirollSettingsTempovueMomentsListController"},
      {"LumirollSettingsTempovueBlurListController", "blurModeTempovue", "PSListItemsController"},
  };
  for (const auto& c : cases) {
    // Opened anew for each case, since the tap before it left a child page on top.
    open(c.page);
    ASSERT_EQ(top().tapRow(row(c.row)), preferences::ListController::TapResult::PushedDetail) << c.row;
    EXPECT_EQ(top().className(), c.child) << c.row;
  }
}

// What one value row must show and store. The identifier and the key are separate because the
// album rows differ in them: albumNamesLockscreenLumiroll stores under
// albumNameLockscreenLumiroll. An empty uiDefault means that the row shows no value, and
// notifications are compared in order.
struct KeyCase {
  const char* page;
  const char* identifier;
  const char* key;
  std::optional<Value> uiDefault;
  Value written;
  std::vector<std::string> notifications;
};

// Each written value differs from the row's default, so a getter stuck on the default would fail.
// A new value row of these pages needs its case here. The master switch is the one row that posts
// both reloads.
std::vector<KeyCase> keyCases() {
  const std::vector<std::string> lumiroll{kLumirollReload}, tempovue{kTempovueReload},
      both{kLumirollReload, kTempovueReload};
  return {
      {"LumirollSettingsGeneralListController", "lumirollGeneralEnabled", "lumirollGeneralEnabled", Value(true),
       Value(false), both},
      {"LumirollSettingsLumirollListController", "lumirollEnabled", "lumirollEnabled", Value(true), Value(false),
       lumiroll},
      {"LumirollSettingsLumirollListController", "wallpaperModeLumiroll", "wallpaperModeLumiroll", Value(0), Value(2),
       lumiroll},
      {"LumirollSettingsLumirollListController", "perspectiveZoomLumiroll", "perspectiveZoomLumiroll", Value(true),
       Value(false), lumiroll},
      {"LumirollSettingsLumirollListController", "shuffleLumiroll", "shuffleLumiroll", Value(false), Value(true),
       lumiroll},
      {"LumirollSettingsLumirollListController", "albumNamesLockscreenLumiroll", "albumNameLockscreenLumiroll",
       std::nullopt, Value("Travel"), lumiroll},
      {"LumirollSettingsLumirollListController", "albumNamesHomescreenLumiroll", "albumNameHomescreenLumiroll",
       std::nullopt, Value("Pets"), lumiroll},
      {"LumirollSettingsLumirollBlurListController", "blurEnabledLumiroll", "blurEnabledLumiroll", Value(false),
       Value(true), lumiroll},
      {"LumirollSettingsLumirollBlurListController", "blurStrengthLumiroll", "blurStrengthLumiroll", Value(5),
       Value(12.5), lumiroll},
      {"LumirollSettingsLumirollBlurListController", "blurModeLumiroll", "blurModeLumiroll", Value(0), Value(1),
       lumiroll},
      {"LumirollSettingsTempovueBlurListController", "blurEnabledTempovue", "blurEnabledTempovue", Value(false),
       Value(true), tempovue},
      {"LumirollSettingsTempovueBlurListController", "blurStrengthTempovue", "blurStrengthTempovue", Value(5),
       Value(33.0), tempovue},
      {"LumirollSettingsTempovueBlurListController", "blurModeTempovue", "blurModeTempovue", Value(0), Value(2),
       tempovue},
      {"LumirollSettingsLumirollCycleListController", "cycleEnabledLumiroll", "cycleEnabledLumiroll", Value(false),
       Value(true), lumiroll},
  };
}

TEST_F(Pages, EachValueRowShowsItsDefaultAndWritesItsKeyAlone) {
  library_.addGroup("Travel", {});
  for (const KeyCase& c : keyCases()) {
    // With no file the getter has to fall back on the default, and the file compared after the
    // write can hold only this case's key.
    std::filesystem::remove(file());
    open(c.page);
    // Opening the Lumiroll page starts the album scan, so pending work is run before the row is
    // examined.
    drain();
    EXPECT_EQ(value(c.identifier), c.uiDefault) << c.identifier;
    // Reading a default must not create the file.
    EXPECT_FALSE(stored()) << "showing a default wrote " << c.identifier;
    // Drops what was posted up to here, so that only the posts of the write below are compared.
    posted.clear();
    set(c.identifier, c.written);
    // Compares the whole file, so a write that also stored the defaults of other rows would fail.
    EXPECT_EQ(stored(), (plist::Dictionary{{c.key, c.written}})) << c.identifier;
    EXPECT_EQ(posted, c.notifications) << c.identifier;
    // Read back through the row: the stored value now wins over the default, for example 12.5 over
    // 5 for blurStrengthLumiroll.
    EXPECT_EQ(value(c.identifier), c.written) << c.identifier;
  }
}

// Follows a choice from its title to the number in the file. "Lockscreen only" has to store 2 and
// "Homescreen only" 1, so swapping the two would be caught. The 0 case comes after a stored 1 and
// shows that choosing the default value again is written too.
TEST_F(Pages, ModeChoosersStoreTheValueOfTheChosenTitle) {
  const struct {
    const char* page;
    const char* row;
    const char* title;
    int stored;
  } cases[] = {
      {"LumirollSettingsLumirollListController", "wallpaperModeLumiroll", "Lockscreen only", 2},
      {"LumirollSettingsLumirollListController", "wallpaperModeLumiroll", "Homescreen only", 1},
      {"LumirollSettingsLumirollListController", "wallpaperModeLumiroll", "Lockscreen and homescreen", 0},
      {"LumirollSettingsTempovueBlurListController", "blurModeTempovue", "Blur homescreen only", 1},
      {"LumirollSettingsLumirollBlurListController", "blurModeLumiroll", "Blur lockscreen only", 2},
  };
  for (const auto& c : cases) {
    open(c.page);
    SpecifierRef list = row(c.row);
    const auto& titles = list->titles();
    // Titles and values are parallel lists, so the position of the title picks the value. The
    // title must be one of the row's, as the position is used as it is.
    const auto at = std::find(titles.begin(), titles.end(), c.title) - titles.begin();
    top().setPreferenceValue(list->values()[at], *list);
    // The row's identifier serves as the key here, which holds for these mode rows but not for the
    // album rows.
    EXPECT_EQ(stored()->at(c.row), Value(c.stored)) << c.title;
  }
}

}  // namespace
}  // namespace settings::testing
