// The album picker: rows inserted after the build, reversed order, equal names, an empty library,
// refused access, a group without a name.
#include "settings/pages/album_picker.h"

#include <gtest/gtest.h>

#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

// Runs the picker through real pages opened by class name, with the fixture's library supplying
// the groups. Each test fills the library before opening a page, because opening it starts the
// scan, and then drains the loop to let the callbacks arrive.
class AlbumPicker : public BundleTest {
 protected:
  // Falls back from identifier to name to "-", so rows without an identifier still take a place in
  // the list and positions stay meaningful.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& s : top().specifiers()) out.push_back(s->identifier().value_or(s->name().value_or("-")));
    return out;
  }
};

// Travel, Family, Pets go in and Pets, Family, Travel must come out, in the titles, the short
// titles and the values alike.
TEST_F(AlbumPicker, RowsArriveAfterTheBuildWithTheGroupsReversed) {
  for (const char* name : {"Travel", "Family", "Pets"}) library_.addGroup(name, {});
  open("LumirollSettingsLumirollListController");
  EXPECT_EQ(ids().back(), "fourthGroup") << "the scan's callbacks come after specifiers has returned";
  drain();
  const std::vector<std::string> all = ids();
  // The last three rows show both that the new rows follow the group and that Lockscreen precedes
  // Homescreen.
  const std::vector<std::string> tail(all.end() - 3, all.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"fourthGroup", "albumNamesLockscreenLumiroll", "albumNamesHomescreenLumiroll"}));
  for (const char* id : {"albumNamesLockscreenLumiroll", "albumNamesHomescreenLumiroll"}) {
    SpecifierRef r = row(id);
    EXPECT_EQ(r->titles(), (std::vector<std::string>{"Pets", "Family", "Travel"})) << id;
    EXPECT_EQ(r->shortTitles(), r->titles());
    EXPECT_EQ(r->values(), (std::vector<Value>{"Pets", "Family", "Travel"}));
    EXPECT_EQ(r->detailControllerClass(), "PSListItemsController");
  }
  set("albumNamesLockscreenLumiroll", Value("Travel"));
  // The stored key differs from the row's identifier by one letter: the row says albumNames, the
  // file says albumName.
  EXPECT_EQ(stored(), (plist::Dictionary{{"albumNameLockscreenLumiroll", Value("Travel")}}));
  EXPECT_EQ(posted, (std::vector<std::string>{kLumirollReload}));
}

// The nameless group sits between two named ones, so a scan that took it for the end would build
// the rows once there and again at the real end.
TEST_F(AlbumPicker, EqualNamesGiveEqualEntriesAndNamelessGroupsAreLeftOut) {
  library_.addGroup("Trip", {});
  library_.addGroup(std::nullopt, {});
  library_.addGroup("Trip", {});
  open("LumirollSettingsTempovueListController");
  drain();
  EXPECT_EQ(row("albumNamesLockscreenTempovue")->titles(), (std::vector<std::string>{"Trip", "Trip"}));
  const std::vector<std::string> all = ids();
  EXPECT_EQ(std::count(all.begin(), all.end(), "albumNamesHomescreenTempovue"), 1)
      << "a group without a name must not build the rows early";
}

// With no groups the closing call still comes, and the rows are built from an empty name list.
TEST_F(AlbumPicker, AnEmptyLibraryStillGivesBothRows) {
  open("LumirollSettingsLumirollListController");
  drain();
  EXPECT_TRUE(row("albumNamesLockscreenLumiroll")->titles().empty());
  EXPECT_TRUE(row("albumNamesHomescreenLumiroll")->titles().empty());
  // The page's key table gives the album rows no default, so nothing is selected until the user
  // picks.
  EXPECT_EQ(value("albumNamesHomescreenLumiroll"), std::nullopt);
}

// A group is present, so the missing rows come from the refusal and not from an empty library.
TEST_F(AlbumPicker, RefusedAccessLogsOneLineAndInsertsNothing) {
  library_.addGroup("Travel", {});
  library_.denyAccess(true);
  open("LumirollSettingsLumirollListController");
  drain();
  EXPECT_EQ(ids().back(), "fourthGroup");
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_EQ(log_.lines[0],
            std::string("\n\n [Lumiroll Settings] Following error occured: ") + photos::kAccessDeniedDescription);
  set("lumirollEnabled", Value(false));
  EXPECT_EQ(value("lumirollEnabled"), Value(false)) << "the page works otherwise as usual";
}

// The scan's callback holds a shared pointer to the page, which must outlast the pop and be let go
// after the last callback.
TEST_F(AlbumPicker, TheScanKeepsThePageAliveAfterTheUserLeft) {
  library_.addGroup("Travel", {});
  open("LumirollSettingsGeneralListController");
  // A weak pointer, so that the test itself does not keep the page alive.
  std::weak_ptr<preferences::ListController> watch = open("LumirollSettingsLumirollListController");
  nav_.popViewControllerAnimated(true);
  open("LumirollSettingsGeneralListController");
  EXPECT_FALSE(watch.expired());
  drain();
  EXPECT_TRUE(watch.expired()) << "released once the scan ended";
}

}  // namespace
}  // namespace settings::testing
