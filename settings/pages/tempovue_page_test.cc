// The Tempovue page: the interval field and its one notification (its rows are the scenario dump's).
#include "settings/pages/tempovue_page.h"

#include <gtest/gtest.h>

#include "platform/preferences/user_input.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

class Tempovue : public BundleTest {
 protected:
  Tempovue() {
    // The album group must exist before the page opens, because building the rows starts the scan.
    // Draining the loop then lets the scan finish, so the album rows are there when a test looks
    // them up.
    library_.addGroup("Travel", {});
    open("LumirollSettingsTempovueListController");
    drain();
  }
};

TEST_F(Tempovue, TheIntervalIsStoredAsTypedAndEveryChangePostsOnlyTheTempovueReload) {
  // The field does not check for a number: "abc" and the empty text are stored as typed, and the
  // empty text reads back as text, not as unset.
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
  // The row's identifier must not appear as a key of its own beside the real one.
  EXPECT_EQ(stored()->count("albumNamesHomescreenTempovue"), 0u);
  // Four typed texts and three further settings make seven posts.
  EXPECT_EQ(posted, (std::vector<std::string>(7, kTempovueReload)));
}

}  // namespace
}  // namespace settings::testing
