// The Tempovue page: rows, defaults, the interval field, and its one notification.
#include "settings/pages/tempovue_page.h"

#include <gtest/gtest.h>

#include "platform/preferences/user_input.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

class Tempovue : public BundleTest {
 protected:
  Tempovue() {
    library_.addGroup("Travel", {});
    open("LumirollSettingsTempovueListController");
    drain();
  }
};

TEST_F(Tempovue, RowsInOrderWithTheirDefaults) {
  EXPECT_EQ(top().title(), "Tempovue and moments");
  const struct {
    int cell;
    std::optional<std::string> label, id;
    std::optional<Value> value;
  } want[] = {
      {0, "Tempovue", {}, {}},
      {6, "Tempovue enabled", "tempovueEnabled", Value(false)},
      {8, {}, "tempovueTime", {}},
      {0, "Moments", {}, {}},
      {6, "Moments enabled", "tempovueMomentsEnabled", Value(false)},
      {1, "Set moments", "tempovueMoments", {}},
      {0, "A priori", {}, {}},
      {2, "Mode", "wallpaperModeTempovue", Value(0)},
      {1, "Blur settings", "blurSettingsTempovue", {}},
      {6, "Perspective zoom", "perspectiveZoomTempovue", Value(true)},
      {6, "Shuffle wallpapers", "shuffleTempovue", Value(false)},
      {0, "Photo albums", "fourthGroup", {}},
      {2, "Lockscreen", "albumNamesLockscreenTempovue", {}},
      {2, "Homescreen", "albumNamesHomescreenTempovue", {}},
  };
  const auto rows = top().specifiers();
  ASSERT_EQ(rows.size(), std::size(want));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(static_cast<int>(rows[i]->cellType()), want[i].cell) << i;
    EXPECT_EQ(rows[i]->name(), want[i].label) << i;
    EXPECT_EQ(rows[i]->identifier(), want[i].id) << i;
    EXPECT_EQ(top().readPreferenceValue(*rows[i]), want[i].value) << i;
  }
  EXPECT_EQ(*rows[0]->valueProperty("footerText"), Value("Default interval is 60 seconds.\n\n'Tempovue' is used for time periods."));
  EXPECT_EQ(*rows[3]->valueProperty("footerText"), Value("'Moments' is used for specific moments in time."));
  EXPECT_EQ(rows[6]->propertyForKey("footerText"), nullptr);
  EXPECT_EQ(dynamic_cast<preferences::TextFieldSpecifier&>(*rows[2]).placeholder(), "Enter interval in seconds ...");
  EXPECT_EQ(rows[7]->titles(), (std::vector<std::string>{"Lockscreen and homescreen", "Lockscreen only", "Homescreen only"}));
  EXPECT_EQ(rows[7]->values(), (std::vector<Value>{0, 2, 1}));
  EXPECT_EQ(rows[12]->titles(), std::vector<std::string>{"Travel"});
  EXPECT_FALSE(stored());
}

TEST_F(Tempovue, TheIntervalIsStoredAsTypedAndEveryChangePostsOnlyTheTempovueReload) {
  const char* typed[] = {"90", "abc", "1.5", ""};
  for (const char* text : typed) {
    std::string why;
    auto v = preferences::valueForUserInput(*row("tempovueTime"), text, &why);
    ASSERT_TRUE(v) << why;
    set("tempovueTime", *v);
    EXPECT_EQ(stored()->at("tempovueTime"), Value(text)) << "typed '" << text << "'";
    EXPECT_EQ(value("tempovueTime"), Value(text));
  }
  set("tempovueEnabled", Value(true));
  set("albumNamesHomescreenTempovue", Value("Travel"));
  set("wallpaperModeTempovue", Value(1));
  EXPECT_EQ(stored()->at("albumNameHomescreenTempovue"), Value("Travel"));
  EXPECT_EQ(stored()->count("albumNamesHomescreenTempovue"), 0u);
  EXPECT_EQ(posted, (std::vector<std::string>(7, kTempovueReload)));
}

}  // namespace
}  // namespace settings::testing
