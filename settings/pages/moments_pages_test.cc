// The moments editor: adding, listing, deleting, and what each posts (both the Tempovue reload).
#include "settings/pages/moments_pages.h"

#include <gtest/gtest.h>

#include "settings/cells/lumiroll_date_picker.h"
#include "settings/cells/time_text.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

// Starts each test with the moments list open on top of the Tempovue page, reached by tapping its
// row as a user would.
class Moments : public BundleTest {
 protected:
  Moments() {
    open("LumirollSettingsTempovueListController");
    top().tapRow(row("tempovueMoments"));
  }
  // Index 1 is the list page, above the Tempovue page at 0, so this still finds it while the add
  // page is on top.
  LumirollSettingsTempovueMomentsListController& list() {
    return dynamic_cast<LumirollSettingsTempovueMomentsListController&>(*nav_.viewControllers()[1]);
  }
  // Runs the whole path of adding: open the page, turn the picker, press Save. The fatal
  // assertions end only this helper, not the test that called it.
  void add(const char* hhmm) {
    top().tapRow(row("Add moment"));
    auto* cell = dynamic_cast<LumirollDatePicker*>(row("momentDatePicker")->cellObject().get());
    ASSERT_TRUE(cell);
    cell->datePicker()->userPicks(*dateFromTimeText(hhmm));
    auto button = top().navigationItem().rightBarButtonItem();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->systemItem, uikit::BarButtonSystemItem::Save);
    // Save pops the page from within the page's own button action, so this reference keeps the
    // page alive until the action has returned.
    auto keep = nav_.topViewControllerRef();
    button->action();
  }
  // Tells moment rows apart by cell type, as the groups and the "Add moment" link have other
  // types.
  std::vector<std::string> momentRows() {
    std::vector<std::string> out;
    for (const auto& s : top().specifiers()) {
      if (s->cellType() == preferences::CellType::TitleValue) out.push_back(*s->name());
    }
    return out;
  }
  void remove(const std::string& id) { EXPECT_TRUE(list().deleteRow(row(id))) << id; }
};

// 21:00 is added before 07:00 and stays first, which shows that the list is neither sorted nor
// freed of duplicates. Three saves give three posts, also for the repeated time.
TEST_F(Moments, AddedMomentsKeepTheirOrderAndEqualOnesShowTwice) {
  add("21:00");
  add("07:00");
  add("07:00");
  EXPECT_EQ(&top(), &list()) << "Save closes the add moment page";
  EXPECT_EQ(stored()->at("moments"), (plist::Array{Value("21:00"), Value("07:00"), Value("07:00")}));
  EXPECT_EQ(momentRows(), (std::vector<std::string>{"21:00", "07:00", "07:00"}));
  EXPECT_EQ(posted, (std::vector<std::string>(3, kTempovueReload)));
  EXPECT_EQ(row("21:00")->identifier(), "21:00");
}

TEST_F(Moments, TheAddPageStartsAtTheCurrentTimeAndBackWritesNothing) {
  store({{"moments", plist::Array{Value("12:00")}}});
  top().tapRow(row("Add moment"));
  auto* cell = dynamic_cast<LumirollDatePicker*>(row("momentDatePicker")->cellObject().get());
  ASSERT_TRUE(cell);
  EXPECT_EQ(timeTextFromDate(cell->datePicker()->date()), "08:00");
  EXPECT_EQ(cell->datePicker()->frame(), uikit::makeRect(0, 0, 375, 205));
  EXPECT_EQ(cell->datePicker()->datePickerMode(), uikit::DatePickerMode::Time);
  EXPECT_EQ(cell->reuseIdentifier(), "lumirollDatePickerCell");
  // The picker is moved but the page is left without Save, so 09:15 must reach neither the file
  // nor the tweak.
  cell->datePicker()->userPicks(*dateFromTimeText("09:15"));
  nav_.popViewControllerAnimated(true);
  EXPECT_EQ(stored(), (plist::Dictionary{{"moments", plist::Array{Value("12:00")}}}));
  EXPECT_TRUE(posted.empty());
}

TEST_F(Moments, OnlyMomentRowsCanBeDeletedAndADeletionTellsTheTweak) {
  store({{"moments", plist::Array{Value("07:00")}}, {"shuffleTempovue", Value(true)}});
  // The fixture built the rows before this file was stored, so they have to be rebuilt to show
  // 07:00.
  list().reloadSpecifiers();
  EXPECT_FALSE(list().deleteRow(row("Add moment")));
  EXPECT_TRUE(posted.empty());
  remove("07:00");
  // Deleting the last moment leaves an empty array under the key instead of removing the key.
  EXPECT_EQ(stored(), (plist::Dictionary{{"moments", plist::Array{}}, {"shuffleTempovue", Value(true)}}));
  EXPECT_EQ(posted, (std::vector<std::string>{kTempovueReload}));
  EXPECT_TRUE(momentRows().empty());
}

// The first equal entry goes: 07:00, 21:00, 07:00 becomes 21:00, 07:00. Removing every match would
// leave 21:00 alone.
TEST_F(Moments, DeletingOneOfEqualMomentsRemovesExactlyOne) {
  store({{"moments", plist::Array{Value("07:00"), Value("21:00"), Value("07:00")}}});
  list().reloadSpecifiers();
  remove("07:00");
  EXPECT_EQ(stored()->at("moments"), (plist::Array{Value("21:00"), Value("07:00")}));
  // Rebuilds the rows from the file, so the check below compares what was stored and not just what
  // the deletion left on screen.
  list().viewWillAppear(true);
  EXPECT_EQ(momentRows(), (std::vector<std::string>{"21:00", "07:00"}));
}

TEST_F(Moments, ADeletionHandedTheListsOwnRowRemovesThatMoment) {
  store({{"moments", plist::Array{Value("21:00"), Value("07:00")}}});
  list().reloadSpecifiers();
  // Row 4 is 21:00; the erase of the superclass moves 07:00 into its slot.
  ASSERT_EQ(list().specifiers()[3]->identifier(), "21:00");
  // The argument refers to a slot of the list's own vector. Read again after the erase, that slot
  // would hold 07:00, and the file would lose the wrong moment.
  EXPECT_TRUE(list().deleteRow(list().specifiers()[3]));
  EXPECT_EQ(stored()->at("moments"), (plist::Array{Value("07:00")}));
  EXPECT_EQ(momentRows(), (std::vector<std::string>{"07:00"}));
}

TEST_F(Moments, AnAddAndADeleteChangeTheListAsStoredWhenWritingNotAsShown) {
  store({{"moments", plist::Array{Value("07:00")}}});
  list().reloadSpecifiers();
  top().tapRow(row("Add moment"));
  auto* cell = dynamic_cast<LumirollDatePicker*>(row("momentDatePicker")->cellObject().get());
  ASSERT_TRUE(cell);
  cell->datePicker()->userPicks(*dateFromTimeText("21:00"));
  // Another editor saves a moment while this page is open.
  store({{"moments", plist::Array{Value("07:00"), Value("12:00")}}});
  // Save appends to what the file holds now, 07:00 and 12:00, so 21:00 comes third and the other
  // editor's 12:00 is kept.
  top().navigationItem().rightBarButtonItem()->action();
  EXPECT_EQ(stored()->at("moments"), (plist::Array{Value("07:00"), Value("12:00"), Value("21:00")}));
  // And adds one more after this list was drawn; deleting a shown row leaves it.
  store({{"moments", plist::Array{Value("07:00"), Value("12:00"), Value("21:00"), Value("06:00")}}});
  // The rows on screen do not include 06:00. Writing them back would drop it, whereas taking 07:00
  // out of the stored list leaves 12:00, 21:00 and 06:00.
  remove("07:00");
  EXPECT_EQ(stored()->at("moments"), (plist::Array{Value("12:00"), Value("21:00"), Value("06:00")}));
}

TEST_F(Moments, EveryOtherKeySurvivesAnAddAndADelete) {
  const plist::Dictionary others{{"cycleStartTime", Value("22:00")}, {"tempovueTime", Value("90")},
                                 {"blurStrengthTempovue", Value(12.5)}};
  store(others);
  add("06:30");
  remove("06:30");
  plist::Dictionary want = others;
  // Adding and then deleting does not quite restore the file: the moments key stays behind with an
  // empty array.
  want["moments"] = plist::Array{};
  EXPECT_EQ(stored(), want);
}

TEST_F(Moments, AValueThatIsNotAListOfTimesShowsNoRowsIsReplacedByAnAddAndKeptByADelete) {
  // One value is a bare text, the other an array with a number among its texts. A single wrong
  // entry makes the whole array count as bad.
  for (const Value& bad : {Value("07:00"), Value(plist::Array{Value("07:00"), Value(7)})}) {
    store({{"moments", bad}});
    list().reloadSpecifiers();
    // The second rebuild meets the same bad value and must not log again.
    list().reloadSpecifiers();
    EXPECT_TRUE(momentRows().empty());
    EXPECT_EQ(log_.lines.size(), 1u);
    // A row the file no longer backs: its deletion must leave the odd value alone.
    SpecifierRef stray =
        preferences::Specifier::preferenceSpecifierNamed("07:00", &list(), {}, {}, std::nullopt,
                                                         preferences::CellType::TitleValue, std::nullopt);
    stray->setIdentifier("07:00");
    list().removeSpecifier(stray, true);
    EXPECT_EQ(stored()->at("moments"), bad);
    // Adding does not try to rescue the old value: the new list holds 10:00 alone, without the
    // 07:00 of the bad array.
    add("10:00");
    EXPECT_EQ(stored()->at("moments"), (plist::Array{Value("10:00")}));
  }
  EXPECT_EQ(log_.lines.size(), 1u) << "one line per page object";
}

TEST_F(Moments, NoFileShowsTheFixedRowsOnly) {
  EXPECT_EQ(list().title(), "Moments");
  // The footer group, the "Add moment" link and the empty group that heads the moment rows.
  EXPECT_EQ(list().specifiers().size(), 3u);
  EXPECT_EQ(*list().specifiers()[0]->valueProperty("footerText"),
            Value("Below are the moments when your wallpaper/wallpapers change."));
  EXPECT_EQ(row("Add moment")->detailControllerClass(), "LumirollSettingsTempovueMomentsAddListController");
  add("23:59");
  EXPECT_EQ(stored(), (plist::Dictionary{{"moments", plist::Array{Value("23:59")}}}));
}

}  // namespace
}  // namespace settings::testing
