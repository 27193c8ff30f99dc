// Each page's rows, keys, UI defaults, entry orders and notifications, as data tables.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/preferences/specifier.h"
#include "platform/preferences/table_cell.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

std::string text(const preferences::Property& p) {
  if (const auto* c = std::get_if<preferences::ClassName>(&p)) return "class " + c->name;
  if (const auto* i = std::get_if<uikit::ImageRef>(&p)) return *i ? "image " + (*i)->path().filename().string() : "none";
  const Value& v = std::get<Value>(p);
  if (const auto* b = v.get<bool>()) return *b ? "YES" : "NO";
  if (const auto* n = v.get<std::int64_t>()) return std::to_string(*n);
  if (const auto* s = v.get<std::string>()) return "'" + *s + "'";
  return "?";
}

// "cell|label|id|key=value,...", the way the tables below read.
std::string describe(const preferences::Specifier& s) {
  std::ostringstream out;
  out << static_cast<int>(s.cellType()) << '|' << s.name().value_or("-") << '|' << s.identifier().value_or("-") << '|';
  bool first = true;
  for (const auto& [key, value] : s.properties()) {
    out << (first ? "" : ",") << key << '=' << text(value);
    first = false;
  }
  if (!s.titles().empty()) {
    out << "|";
    for (std::size_t i = 0; i < s.titles().size(); ++i) out << (i ? "," : "") << text(s.values()[i]) << ' ' << s.titles()[i];
  }
  return out.str();
}

std::vector<std::string> describeAll(const std::vector<SpecifierRef>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(describe(*r));
  return out;
}

const std::string kModes = "|0 Lockscreen and homescreen,2 Lockscreen only,1 Homescreen only";
const std::string kBlurModes = "|0 Blur lockscreen and homescreen,2 Blur lockscreen only,1 Blur homescreen only";

std::vector<std::string> blurRows(const std::string& m) {
  return {
      "0|-|-|footerText='Blur affects the performance, it is possible that switching the wallpaper takes longer.'",
      "6|Blur enabled|blurEnabled" + m + "|enabled=YES",
      "0|MC BLURRY WITH SMARTIES|-|footerText='These settings respect the wallpaper mode settings.'",
      "5|-|blurStrength" + m + "|enabled=YES,min=0,max=40,showValue=NO",
      "2|Blur mode|blurMode" + m + "|enabled=YES" + kBlurModes,
  };
}

struct PageCase {
  const char* className;
  const char* title;
  std::vector<std::string> rows;  // after the album scan, where the page has one
};

std::vector<PageCase> pageCases() {
  return {
      {"LumirollSettingsGeneralListController", "General", {"0|-|-|", "6|Enabled|lumirollGeneralEnabled|enabled=YES"}},
      {"LumirollSettingsLumirollBlurListController", "Blur settings", blurRows("Lumiroll")},
      {"LumirollSettingsTempovueBlurListController", "Blur settings", blurRows("Tempovue")},
      {"LumirollSettingsLumirollCycleListController",
       "Cycle settings",
       {"0|-|-|footerText='With cycle enabled the wallpaper/wallpapers only change between START TIME and END TIME.'",
        "6|Cycle enabled|cycleEnabledLumiroll|enabled=YES", "0|START TIME|-|",
        "7|-|cycleDatePickerStart|cellClass=class CycleDatePickerStart,height='205',enabled=YES", "0|END TIME|-|",
        "7|-|cycleDatePickerEnd|cellClass=class CycleDatePickerEnd,height='205',enabled=YES"}},
      {"LumirollSettingsLumirollListController",
       "Lumiroll",
       {"0|-|-|", "6|Enabled|lumirollEnabled|enabled=YES", "0|A priori|-|",
        "2|Mode|wallpaperModeLumiroll|enabled=YES" + kModes, "1|Blur settings|blurSettingsLumiroll|enabled=YES",
        "6|Perspective zoom|perspectiveZoomLumiroll|enabled=YES", "6|Shuffle wallpapers|shuffleLumiroll|enabled=YES",
        "0|-|-|", "1|Cycle settings|cycleSettingsLumiroll|enabled=YES", "0|Photo albums|fourthGroup|",
        "2|Lockscreen|albumNamesLockscreenLumiroll|enabled=YES|'Pets' Pets,'Travel' Travel",
        "2|Homescreen|albumNamesHomescreenLumiroll|enabled=YES|'Pets' Pets,'Travel' Travel"}},
  };
}

class Pages : public BundleTest {};

TEST_F(Pages, RowsMatchTheirTablesLabelForLabel) {
  library_.addGroup("Travel", {});
  library_.addGroup("Pets", {});
  for (const PageCase& c : pageCases()) {
    auto page = open(c.className);
    drain();
    EXPECT_EQ(page->title(), c.title) << c.className;
    EXPECT_EQ(describeAll(page->specifiers()), c.rows) << c.className;
  }
}

TEST_F(Pages, LinkRowsOpenTheirChildPages) {
  const struct {
    const char* page;
    const char* row;
    const char* child;
  } cases[] = {
      {"LumirollSettingsLumirollListController", "blurSettingsLumiroll", "LumirollSettingsLumirollBlurListController"},
      {"LumirollSettingsLumirollListController", "cycleSettingsLumiroll", "LumirollSettingsLumirollCycleListController"},
      {"LumirollSettingsLumirollListController", "wallpaperModeLumiroll", "PSListItemsController"},
  };
  for (const auto& c : cases) {
    open(c.page);
    ASSERT_EQ(top().tapRow(row(c.row)), preferences::ListController::TapResult::PushedDetail) << c.row;
    EXPECT_EQ(top().className(), c.child) << c.row;
  }
}

struct KeyCase {
  const char* page;
  const char* identifier;
  const char* key;
  std::optional<Value> uiDefault;
  Value written;
  std::vector<std::string> notifications;
};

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
    std::filesystem::remove(file());
    open(c.page);
    drain();
    EXPECT_EQ(value(c.identifier), c.uiDefault) << c.identifier;
    EXPECT_FALSE(stored()) << "showing a default wrote " << c.identifier;
    posted.clear();
    set(c.identifier, c.written);
    EXPECT_EQ(stored(), (plist::Dictionary{{c.key, c.written}})) << c.identifier;
    EXPECT_EQ(posted, c.notifications) << c.identifier;
    EXPECT_EQ(value(c.identifier), c.written) << c.identifier;
  }
}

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
    const auto at = std::find(titles.begin(), titles.end(), c.title) - titles.begin();
    top().setPreferenceValue(list->values()[at], *list);
    EXPECT_EQ(stored()->at(c.row), Value(c.stored)) << c.title;
  }
}

}  // namespace
}  // namespace settings::testing
