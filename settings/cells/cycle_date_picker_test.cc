// The cycle page's time-picker cells: what they show, what a turn of the wheels stores and posts.
#include "settings/cells/cycle_date_picker.h"

#include <gtest/gtest.h>

#include "settings/cells/time_text.h"
#include "settings/pages/test_bundle.h"

namespace settings::testing {
namespace {

// Reaches the cells through the rows of the opened page, so the tests also cover how the page
// creates them.
class CycleCells : public BundleTest {
 protected:
  // Takes the row's id, such as "cycleDatePickerStart", which lacks the "Cell" ending of the reuse
  // identifier.
  CycleDatePicker& cell(const char* id) {
    auto* c = dynamic_cast<CycleDatePicker*>(row(id)->cellObject().get());
    EXPECT_TRUE(c) << id;
    return *c;
  }
  // Compares as "HH:mm" text, so the day the picker's date falls on does not matter.
  std::string shown(const char* id) { return timeTextFromDate(cell(id).datePicker()->date()); }
  // Turns the wheels as the user would, which fires the cell's target. Eight hours before start()
  // serves as midnight: "07:30" is 450 minutes, so the picked time lies 30 minutes before start().
  void pick(const char* id, const char* hhmm) {
    const auto minutes = *foundation::parseTimeOfDay(hhmm);
    cell(id).datePicker()->userPicks(start() - std::chrono::hours(8) + std::chrono::minutes(minutes));
  }
};

TEST_F(CycleCells, ShowTheirDefaultsWithoutWriting) {
  open("LumirollSettingsLumirollCycleListController");
  EXPECT_EQ(shown("cycleDatePickerStart"), "10:00");
  EXPECT_EQ(shown("cycleDatePickerEnd"), "20:00");
  EXPECT_EQ(value("cycleEnabledLumiroll"), Value(false));
  // Opening the page must not create the file just to hold the defaults.
  EXPECT_FALSE(stored());
  EXPECT_TRUE(posted.empty());
}

TEST_F(CycleCells, ShowTheStoredTimeOrTheDefaultForATextThatDoesNotParse) {
  // The second case holds texts that are no valid "HH:mm": an hour of 24, and single digits. The
  // third holds values that are not texts at all. Both must show the defaults, 10:00 and 20:00.
  const struct {
    Value start, end;
    const char *wantStart, *wantEnd;
  } cases[] = {
      {Value("23:59"), Value("00:00"), "23:59", "00:00"},
      {Value("24:00"), Value("7:5"), "10:00", "20:00"},
      {Value(730), Value(true), "10:00", "20:00"},
  };
  for (const auto& c : cases) {
    store({{"cycleStartTime", c.start}, {"cycleEndTime", c.end}});
    // Opened anew for each case, because a cell reads the file just once, when it is made.
    open("LumirollSettingsLumirollCycleListController");
    EXPECT_EQ(shown("cycleDatePickerStart"), c.wantStart);
    EXPECT_EQ(shown("cycleDatePickerEnd"), c.wantEnd);
  }
}

TEST_F(CycleCells, ATurnOfTheWheelsStoresTheTimeAndPostsTheLumirollReload) {
  // Two unrelated keys, one of them from the other mode, which must survive the cell's write.
  store({{"moments", plist::Array{Value("07:00")}}, {"shuffleLumiroll", Value(true)}});
  open("LumirollSettingsLumirollCycleListController");
  CycleDatePicker& start = cell("cycleDatePickerStart");
  EXPECT_EQ(start.reuseIdentifier(), "cycleDatePickerStartCell");
  EXPECT_EQ(cell("cycleDatePickerEnd").reuseIdentifier(), "cycleDatePickerEndCell");
  EXPECT_EQ(start.datePicker()->frame(), uikit::makeRect(0, 0, 375, 205));
  EXPECT_EQ(start.datePicker()->datePickerMode(), uikit::DatePickerMode::Time);
  EXPECT_EQ(start.datePicker()->superview(), &start) << "a direct subview of the cell";
  pick("cycleDatePickerStart", "07:30");
  // The whole dictionary is compared, so a lost key or an extra one fails too. The end time was
  // not touched and stays absent.
  EXPECT_EQ(stored(), (plist::Dictionary{{"moments", plist::Array{Value("07:00")}},
                                         {"shuffleLumiroll", Value(true)},
                                         {"cycleStartTime", Value("07:30")}}));
  EXPECT_EQ(posted, (std::vector<std::string>{kLumirollReload}));
  pick("cycleDatePickerEnd", "00:05");
  // With the end at 06:00 the range runs over midnight; both times are stored as picked, with no
  // check of one against the other.
  pick("cycleDatePickerStart", "22:00");
  pick("cycleDatePickerEnd", "06:00");
  EXPECT_EQ(stored()->at("cycleStartTime"), Value("22:00"));
  EXPECT_EQ(stored()->at("cycleEndTime"), Value("06:00"));
  // One post for the first pick and three for the later ones: turns are not merged.
  EXPECT_EQ(posted.size(), 4u);
  set("cycleEnabledLumiroll", Value(true));
  EXPECT_EQ(stored()->at("cycleEnabledLumiroll"), Value(true));
}

}  // namespace
}  // namespace settings::testing
