/*
 * Starts from a report in which nothing stands in the way and breaks it one way at a time, or
 * several, to see which reason comes out. The lock is covered by a table of edits with a clock
 * minute and a photo-access flag, Tempovue by successive edits to one report. The exact sentences
 * and the JSON form are checked as well.
 */
#include "hosts/home_screen/trigger_reasons.h"

#include <gtest/gtest.h>

namespace hosts::home_screen {
namespace {

// A state report as stateJson makes it, both switchers ready, albums chosen, nothing off.
Json ready() {
  // The window times are set but cycling is off, so a case only has to turn cycling on to test
  // 22:00 to 06:00. Tempovue has no home album, so its lock album alone must be enough.
  return Json{{"lumiroll", {{"lumirollGeneralEnabled", true}, {"lumirollEnabled", true}, {"wallpaperModeLumiroll", 0},
                            {"cycleEnabledLumiroll", false}, {"cycleStartTime", "22:00"}, {"cycleEndTime", "06:00"},
                            {"albumNameLockscreenLumiroll", "Travel"}, {"albumNameHomescreenLumiroll", "Family"}}},
              {"tempovue", {{"lumirollGeneralEnabled", true}, {"tempovueEnabled", true}, {"wallpaperModeTempovue", 0},
                            {"albumNameLockscreenTempovue", "Travel"}, {"albumNameHomescreenTempovue", nullptr}}},
              {"switchers", {{"lumiroll", {{"ready", true}}}, {"tempovue", {{"ready", true}}}}}};
}

// Minutes since midnight, as DeviceNow counts them: at(7, 10) is 430.
int at(int h, int m) { return h * 60 + m; }

TEST(TriggerReasons, ALockSaysWhyItChangesNothingInTheTweaksOrder) {
  // Travel holds 3 photos, Family 2 and Empty none. "Gone" is deliberately not listed, which gives
  // the table both ways to reach album-missing.
  check::AlbumShelf albums{{"Travel", "Family", "Empty"}, {3, 2, 0}, std::nullopt};
  // Some rows break several things at once to pin the order: the General row also turns the mode
  // off and refuses photos. The row with unreadable times runs at noon, which 22:00 to 06:00 would
  // leave outside, so its lack of a reason shows that the built-in times were used.
  const struct {
    const char* what;
    std::function<void(Json&)> change;
    int minute;
    bool refused;
    const char* code;  // nullptr: the lock switches
  } cases[] = {
      {"all set", [](Json&) {}, at(7, 10), false, nullptr},
      {"General off", [](Json& s) { s["lumiroll"]["lumirollGeneralEnabled"] = false; s["lumiroll"]["lumirollEnabled"] = false; },
       at(7, 10), true, "general-off"},
      {"before the first unlock", [](Json& s) { s["switchers"]["lumiroll"]["ready"] = false; }, at(7, 10), false, "not-ready"},
      {"mode off", [](Json& s) { s["lumiroll"]["lumirollEnabled"] = false; }, at(7, 10), false, "mode-off"},
      {"outside a night window", [](Json& s) { s["lumiroll"]["cycleEnabledLumiroll"] = true; }, at(7, 10), false, "outside-window"},
      {"inside it after midnight", [](Json& s) { s["lumiroll"]["cycleEnabledLumiroll"] = true; }, at(5, 59), false, nullptr},
      {"at its start minute, decided by chance", [](Json& s) { s["lumiroll"]["cycleEnabledLumiroll"] = true; }, at(22, 0), false, nullptr},
      {"a window time that is no time counts as the built-in",
       [](Json& s) { s["lumiroll"]["cycleEnabledLumiroll"] = true; s["lumiroll"]["cycleStartTime"] = "8 PM"; s["lumiroll"]["cycleEndTime"] = "x"; },
       at(12, 0), false, nullptr},
      {"photos refused", [](Json&) {}, at(7, 10), true, "photos-refused"},
      {"no album for either screen",
       [](Json& s) { s["lumiroll"]["albumNameLockscreenLumiroll"] = nullptr; s["lumiroll"].erase("albumNameHomescreenLumiroll"); },
       at(7, 10), false, "no-album"},
      {"home only needs only the home album",
       [](Json& s) { s["lumiroll"]["wallpaperModeLumiroll"] = 1; s["lumiroll"]["albumNameLockscreenLumiroll"] = nullptr; },
       at(7, 10), false, nullptr},
      {"an album gone and one empty",
       [](Json& s) { s["lumiroll"]["albumNameLockscreenLumiroll"] = "Gone"; s["lumiroll"]["albumNameHomescreenLumiroll"] = "Empty"; },
       at(7, 10), false, "album-missing"},
  };
  for (const auto& c : cases) {
    // A fresh report for each row, so no edit carries over to the next.
    Json state = ready();
    c.change(state);
    const auto reason = whyALockChangesNothing(state, DeviceNow{c.minute, c.refused, &albums});
    if (!c.code) {
      // The message is evaluated only when the expectation fails, that is, when there is a reason
      // to read.
      EXPECT_FALSE(reason) << c.what << ": " << reason->text;
    } else {
      // ASSERT, not EXPECT: it ends the test before the next line would read an empty optional.
      ASSERT_TRUE(reason) << c.what;
      EXPECT_EQ(reason->code, c.code) << c.what;
    }
  }
  Json night = ready();
  night["lumiroll"]["cycleEnabledLumiroll"] = true;
  // 07:10 lies after the window's end at 06:00 and before its start at 22:00, so the next switch
  // is that evening's start.
  const auto outside = whyALockChangesNothing(night, DeviceNow{at(7, 10), false, &albums});
  EXPECT_EQ(outside->text, "Outside the daily window 22:00–06:00: the next switch is at 22:00.");
  EXPECT_EQ(outside->next, "22:00");
  EXPECT_EQ(toJson(outside), (Json{{"code", "outside-window"}, {"text", outside->text}, {"next", "22:00"}}));
  EXPECT_EQ(toJson(std::nullopt), Json(nullptr));
}

TEST(TriggerReasons, TempovueSaysWhenItHasNoAlbumOrIsOff) {
  Json state = ready();
  // A default DeviceNow has no shelf, so Travel is accepted without a lookup; its minute 0 does
  // not matter, as Tempovue checks no window.
  EXPECT_FALSE(whyTempovueChangesNothing(state, DeviceNow{}));
  // Now neither screen has an album, which exercises both the joining with "and" and the reworded
  // opening.
  state["tempovue"]["albumNameLockscreenTempovue"] = nullptr;
  const auto none = whyTempovueChangesNothing(state, DeviceNow{});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->code, "no-album");
  EXPECT_EQ(none->text, "Tempovue is on but no Tempovue album is chosen for Lockscreen and Homescreen.");
  // The edits pile up: the album is still missing, so this shows the General switch taking
  // precedence, and the last edit shows the mode's own switch coming before both.
  state["tempovue"]["lumirollGeneralEnabled"] = false;
  EXPECT_EQ(whyTempovueChangesNothing(state, DeviceNow{})->code, "general-off");
  state["tempovue"]["tempovueEnabled"] = false;
  EXPECT_EQ(whyTempovueChangesNothing(state, DeviceNow{})->code, "tempovue-off");
}

}  // namespace
}  // namespace hosts::home_screen
